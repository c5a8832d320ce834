#pragma once
// Which session folder a media or tracking command reads when the page names
// none. Any thread; the session lock is held only to copy the text.
#include <optional>
#include <string>

#include "app/app_state.h"

namespace tavlet::app {

// `dir_path` when given (an empty text included), else the current session
// folder, else the projects folder; every '\' turned into '/'.
std::string choose_session_folder(const std::optional<std::string>& dir_path, const SessionDirCell* current);

}  // namespace tavlet::app
