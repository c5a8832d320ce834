#include "base/json_text.h"
#include "tracking/tracking_file.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace tavlet::tracking {

Status save_tracking_file(const std::filesystem::path& file, std::span<const InputEvent> events) {
  return platform::write_file_atomically(file, write_tracking_events(events), platform::FileAccess::OwnerOnly);
}

nlohmann::json load_tracking_file_json(const std::filesystem::path& file) {
  // Unreadable, not a regular file, too large, malformed or too deep: the
  // session has no tracking data.
  auto text = platform::read_regular_file(file, platform::kDocumentMaxBytes);
  if (!text) return nlohmann::json::array();
  auto parsed = parse_json(*text);
  return parsed ? std::move(*parsed) : nlohmann::json::array();
}

}  // namespace tavlet::tracking
