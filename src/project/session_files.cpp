/*
 * Finds a session folder's video and project document by fixed names, preferring the muxed video
 * and the current document name over the legacy one. The existence checks pass an error_code, so a
 * path that cannot be examined counts as absent instead of throwing.
 */
#include "project/session_files.h"

namespace tavlet::project {
namespace fs = std::filesystem;

bool exists_following_links(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool is_directory_following_links(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

fs::path session_video(const fs::path& folder) {
  fs::path muxed = folder / kMuxedVideo;
  return exists_following_links(muxed) ? muxed : folder / kRawVideo;
}

std::optional<fs::path> existing_project_document(const fs::path& folder) {
  for (const char* name : {kProjectFile, kLegacyProjectFile}) {
    fs::path candidate = folder / name;
    if (exists_following_links(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tavlet::project
