#pragma once
// Which folders a page may have the program copy from, append to or write
// into. A page (or a document it loaded) names folders by path; without this
// check "duplicate" would copy ~/.ssh into the projects folder, where the
// asset scope then serves it, and an append would write into any folder.
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace tavlet::project {

// `dir` with every link resolved, when that is a folder directly inside the
// projects folder (resolved the same way) or the folder being recorded.
// Error: "'{dir}' is not a session folder of the projects folder".
Result<std::filesystem::path> resolve_session_folder(const std::filesystem::path& projects_root,
                                                     const std::string& dir,
                                                     const std::optional<std::string>& recording_dir);

}  // namespace tavlet::project
