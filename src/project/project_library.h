#pragma once
// Duplicate, delete and reveal: the project card's actions in the library.
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "project/media_tools.h"
#include "project/project_entry.h"

namespace tavlet::project {

// Copies the files (not sub-folders) of `source_dir` into a new folder
// "Recording_<local stamp>_Copy" (a free "_Copy_N" name when that exists) in
// `projects_root`, and points a copied project.tavletproj at the copy.
Result<ProjectEntry> duplicate_project(const std::filesystem::path& projects_root, const std::string& source_dir,
                                       const std::optional<std::string>& new_name, const MediaTools& tools);

// Removes a session folder. Only a direct child folder of the projects folder
// (after resolving links) is accepted.
Status delete_project_session(const std::filesystem::path& projects_root, const std::string& session_dir);

// Shows a file or folder in the file manager.
Status reveal_project_in_explorer(const std::string& path);

// Rewrites a copied project document for its new folder `session_dir`.
void rewrite_duplicated_document(nlohmann::json& doc, const std::string& id, const std::string& name,
                                 const std::string& session_dir, const std::string& updated_at);

}  // namespace tavlet::project
