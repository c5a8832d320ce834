#pragma once
// Which folders the pages may reach as session folders: where a recording may
// be made, whose media the asset protocol serves once a document there is
// opened, and which storage folders the library lists. A page (or a document
// it saved) names folders by path; without these checks a document saved in
// ~/.ssh and loaded back would open ~/.ssh to every page.
// Any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::app {

// A canonical folder that is never a root of sessions or media: the
// file-system root, home or a folder above it, or a hidden folder (or one
// inside a hidden folder) other than the program's own data folder.
bool is_forbidden_folder(const std::string& canonical_folder);

// A file or folder the user picked in a dialog during this run: a session
// folder that is (or holds) such a file, or lies in such a folder, counts as
// chosen. Any thread.
void note_picked_path(const std::string& path);

// The folder a recording may be made under: the projects folder when
// `output_path` is empty, else that folder unless it is forbidden (then the
// refusal text).
Result<std::string> check_recording_root(const std::string& output_path);

// True when `folder` (links resolved) is a session folder the pages may load
// media from: not forbidden, directly inside the projects folder or a storage
// folder the user recorded into (storage_folders.h), or picked by the user
// (note_picked_path), or the folder being recorded; and holding a screen video.
bool is_admissible_session_folder(const std::filesystem::path& folder,
                                  const std::optional<std::string>& recording_dir);

}  // namespace tavlet::app
