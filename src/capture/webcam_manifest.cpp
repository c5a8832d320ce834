// The webcam's pauses in capture_manifest.json, for the export to cut.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "capture/session_files.h"
#include "capture/webcam_recorder.h"

namespace tavlet::capture {

void add_webcam_pauses_to_manifest(const std::string& session_dir, const std::vector<WebcamPause>& pauses) {
  const std::string path = session_file_path(session_dir, kManifestFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  nlohmann::json manifest = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!manifest.is_object()) return;
  auto list = nlohmann::json::array();
  for (const WebcamPause& p : pauses) list.push_back({{"start_ms", p.start_ms}, {"end_ms", p.end_ms}});
  manifest["webcam_pauses_ms"] = std::move(list);

  // Replace the file whole, so a reader never sees half of it.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << manifest.dump();
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return;
    }
  }
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  if (error) std::filesystem::remove(temp, error);
}

}  // namespace tavlet::capture
