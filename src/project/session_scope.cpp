/*
 * Admits a folder named by a page only when its canonical form sits directly under the canonical
 * projects root, or equals the canonical recording folder. fs::canonical fails on a path that does
 * not exist, so such a path is refused with the error below.
 */
#include "project/session_scope.h"

#include <system_error>

namespace tavlet::project {
namespace fs = std::filesystem;

Result<fs::path> resolve_session_folder(const fs::path& projects_root, const std::string& dir,
                                        const std::optional<std::string>& recording_dir) {
  std::error_code ec;
  const fs::path folder = fs::canonical(dir, ec);
  if (!ec && fs::is_directory(folder, ec)) {
    const fs::path root = fs::canonical(projects_root, ec);
    if (!ec && folder.parent_path() == root && folder != root) return folder;
    if (recording_dir) {
      const fs::path recording = fs::canonical(*recording_dir, ec);
      if (!ec && folder == recording) return folder;
    }
  }
  return fail("'{}' is not a session folder of the projects folder", dir);
}

}  // namespace tavlet::project
