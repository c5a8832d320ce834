#pragma once
// The projects library listing: every folder of the projects folder becomes one
// ProjectEntry, newest first, from what is on disk and the few keys of each
// document a card shows (a large document is read only at its start), so the
// cards come at once whatever the folder holds. Missing thumbnails and the
// lengths of videos without a stored one are made afterwards, card by card
// (complete_project_card). Blocking; runs on a worker thread.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "project/media_tools.h"
#include "project/project_entry.h"

namespace tavlet::project {

// Lists the folders of `root` (created when missing, answering an empty list).
Result<std::vector<ProjectEntry>> list_projects(const std::filesystem::path& root, const MediaTools& tools);

// The entry of one session folder (shared with duplicate).
ProjectEntry build_project_entry(const std::filesystem::path& folder, const MediaTools& tools);

// Sorts newest first by the instant each `updated_at` names (editor UTC stamps
// and local folder times compare correctly), byte order as the tie-break.
void sort_newest_first(std::vector<ProjectEntry>& entries);

// Makes `thumbnail` (a 480-px-wide JPEG of the frame at 0.5 s) when it does not
// exist, within the bounds of `tools`; a video it could not be made for is not
// tried again (in this run) until the video changes.
void generate_thumbnail(const std::filesystem::path& video, const std::filesystem::path& thumbnail,
                        const MediaTools& tools);

// Makes what a listed card lacks: its thumbnail (when the session has a video
// and none) and the probed length of its video (when the document stores
// none). True when something was made; `update` then holds the card's
// "session_dir" and the "thumbnail_path" and "duration_secs" made (null for
// what was not).
bool complete_project_card(const ProjectEntry& entry, const MediaTools& tools, nlohmann::ordered_json& update);

// The command body: the JSON array of entries.
Result<nlohmann::ordered_json> list_recent_projects(const MediaTools& tools);

}  // namespace tavlet::project
