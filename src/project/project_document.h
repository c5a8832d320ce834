#pragma once
// Moving the editor's project document between the editor and the disk. The
// native side never checks a document's content; the default document for a
// bare session folder is the only one whose values it decides.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "project/media_tools.h"

namespace tavlet::project {

struct LoadedProject {
  std::string path;     // the document read or written, '/' separators
  nlohmann::json data;  // the parsed document (keys come out sorted)
  // The session had no document: this is the default one, just written. The
  // editor then gives it what a freshly recorded session gets (click zooms).
  bool created = false;
};
nlohmann::ordered_json to_json(const LoadedProject& loaded);

// Writes `project_json` unchanged to `project_path` (an absolute path ending in
// .tavletproj or .json) through a temporary file; answers the path unchanged.
Result<std::string> save_project_data(const std::string& project_path, const std::string& project_json);

// Reads a document file, or the document of a session folder (creating the
// default document for a folder that has a video and none yet).
Result<LoadedProject> load_project_data(const std::string& project_path, const MediaTools& tools);

// Builds and writes the default document of a session folder that has a video.
Result<LoadedProject> create_default_project(const std::string& folder, const MediaTools& tools);

// The default document itself (no file access besides what `tools` does).
nlohmann::json default_project_document(const std::string& session_dir, const std::string& video_src,
                                        const std::string& audio_src, double duration_secs);

}  // namespace tavlet::project
