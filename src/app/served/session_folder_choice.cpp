/*
 * Resolves a session folder by falling through three sources in turn, then normalises the chosen
 * text's separators.
 */
#include "app/served/session_folder_choice.h"

#include <algorithm>

#include "base/path_text.h"
#include "project/project_paths.h"

namespace tavlet::app {

std::string choose_session_folder(const std::optional<std::string>& dir_path, const SessionDirCell* current) {
  std::optional<std::string> folder = dir_path;
  // An empty given text still counts as present; only an absent one falls through.
  if (!folder && current != nullptr) folder = current->get();
  if (!folder) folder = project::projects_root_dir().string();
  return with_forward_slashes(*folder);
}

}  // namespace tavlet::app
