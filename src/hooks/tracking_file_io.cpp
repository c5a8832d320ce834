/*
 * Saves input events as JSON text, written atomically with owner-only access, and loads the file
 * back as JSON. Loading falls back to an empty array whenever the file cannot be opened, cannot be
 * read or does not parse.
 */
#include <fstream>
#include <iterator>

#include "hooks/tracking_file.h"
#include "platform/atomic_file.h"

namespace tavlet::hooks {

Status save_tracking_file(const std::filesystem::path& file, std::span<const InputEvent> events) {
  return platform::write_file_atomically(file, write_tracking_events(events), platform::FileAccess::OwnerOnly);
}

nlohmann::json load_tracking_file_json(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nlohmann::json::array();
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return nlohmann::json::array();
  // Parsing without exceptions marks malformed or truncated text as discarded instead of throwing,
  // so that case also ends in the empty array.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return parsed.is_discarded() ? nlohmann::json::array() : parsed;
}

}  // namespace tavlet::hooks
