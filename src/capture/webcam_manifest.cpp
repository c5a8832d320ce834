// The webcam's pauses in capture_manifest.json, for the export to cut.
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "capture/session_files.h"
#include "capture/webcam_recorder.h"
#include "base/json_text.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace tavlet::capture {

void add_webcam_pauses_to_manifest(const std::string& session_dir, const std::vector<WebcamPause>& pauses) {
  const std::string path = session_file_path(session_dir, kManifestFile);
  auto text = platform::read_regular_file(path, platform::kSmallJsonMaxBytes);
  if (!text) return;
  auto parsed = parse_json(*text);
  if (!parsed || !parsed->is_object()) return;
  nlohmann::json manifest = std::move(*parsed);
  auto list = nlohmann::json::array();
  for (const WebcamPause& p : pauses) list.push_back({{"start_ms", p.start_ms}, {"end_ms", p.end_ms}});
  manifest["webcam_pauses_ms"] = std::move(list);

  // Replaced whole, so a reader never sees half of it; a failure leaves it as it was.
  (void)platform::write_file_atomically(path, manifest.dump());
}

}  // namespace tavlet::capture
