#pragma once
// The asset protocol's scope: which local files a page may load by path
// ("asset://localhost/<percent-encoded absolute path>"). A file is admitted
// only inside one of the seven roots, or when the user picked it (or a folder
// above it) in a dialog during this run. Paths are canonicalised first, so
// neither ".." nor a symbolic link leads out of a root.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tavlet::host {

class AssetScope {
 public:
  // Roots that do not exist yet (a new account's Videos folder) are looked for
  // again whenever a path is asked for; empty roots are skipped.
  explicit AssetScope(std::vector<std::string> roots);

  // The roots of this user: Videos, Music, Downloads, Desktop, Documents,
  // the projects folder (which may be a link out of Videos), the program's
  // data folder and the local data folder. A standard folder that is home,
  // above it or hidden is left out (app::is_forbidden_folder).
  static std::vector<std::string> current_user_roots();

  // Adds a file picked in an open or save dialog (exactly that file).
  void allow_file(std::string_view path);
  // Adds a folder picked in an open dialog (with everything below it), unless
  // it is forbidden (app::is_forbidden_folder).
  void allow_folder(std::string_view path);
  // Adds a session folder the program records into or loads a project from,
  // which may lie outside every root: that folder with everything below it,
  // never its parents, and never a forbidden folder. Any thread.
  void allow_session_folder(std::string_view path);

  // The canonical path of the file the asset address path names
  // ("/<percent-encoded absolute path>"), or the refusal text. Any thread.
  Result<std::string> admit_request_path(std::string_view url_path) const;
  // The same for an already decoded absolute path.
  Result<std::string> admit(std::string_view path) const;

 private:
  // Moves the pending roots that exist by now into roots_. Holds mutex_.
  void adopt_created_roots() const;

  mutable std::mutex mutex_;  // guards the three lists below
  mutable std::vector<std::string> roots_;          // canonical folders
  mutable std::vector<std::string> pending_roots_;  // configured roots that did not exist yet
  std::vector<std::string> files_;                  // canonical picked files
};

}  // namespace tavlet::host
