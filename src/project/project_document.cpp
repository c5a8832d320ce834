/*
 * Moves the editor's project documents between disk and page. load_project_data resolves a session
 * folder to its existing document; when the folder has none, create_default_project probes the
 * video, builds default_project_document and writes it. A document file goes through
 * read_project_document, and its errors come back unchanged. save_project_data accepts only
 * absolute .tavletproj or .json paths and writes through write_project_document after creating the
 * parent folders. to_json wraps a loaded result for the page.
 */
#include "project/project_document.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/json_text.h"
#include "base/log.h"
#include "project/document_files.h"
#include "project/project_paths.h"
#include "project/session_files.h"

namespace tavlet::project {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"Tavlet"};

// NaN or infinity, from a bad probe or its product in milliseconds, is stored as an explicit null
// rather than as a number.
nlohmann::json float_or_null(double value) { return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(); }

}  // namespace

nlohmann::ordered_json to_json(const LoadedProject& loaded) {
  nlohmann::ordered_json out;
  out["path"] = loaded.path;
  // The document was depth-checked when it was read.
  out["data"] = nlohmann::ordered_json::parse(loaded.data.dump());
  out["created"] = loaded.created;
  return out;
}

Result<std::string> save_project_data(const std::string& project_path, const std::string& project_json) {
  const fs::path path(project_path);
  // Only documents: a page must not be able to overwrite arbitrary files.
  if (!path.is_absolute() ||
      !(ends_with_ignoring_case(project_path, ".tavletproj") || ends_with_ignoring_case(project_path, ".json"))) {
    return fail("Failed to write project file: the path must be absolute and end in .tavletproj or .json");
  }
  std::error_code ec;
  // The creation error is ignored: a folder that could not be made shows up as the write's error
  // below.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (auto written = write_project_document(path, project_json); !written) {
    return fail("Failed to write project file: {}", written.error());
  }
  kLog.info("Project successfully saved to '{}'", project_path);
  return project_path;
}

nlohmann::json default_project_document(const std::string& session_dir, const std::string& video_src,
                                        const std::string& audio_src, double duration_secs) {
  // Rounded to whole milliseconds: 12.3456 s gives 12346 ms.
  const double duration_ms = std::round(duration_secs * 1000.0);
  nlohmann::json doc;
  doc["version"] = "1.0.0";
  doc["id"] = "proj_" + std::to_string(unix_millis_now());
  doc["name"] = final_path_component(session_dir);
  doc["createdAt"] = now_local_text();
  doc["updatedAt"] = now_local_text();
  doc["sessionDir"] = session_dir;
  doc["durationSecs"] = float_or_null(duration_secs);
  nlohmann::json scene;
  scene["id"] = "scene_" + std::to_string(unix_millis_now());
  scene["sessionDir"] = session_dir;
  scene["videoSrc"] = video_src;
  scene["audioSrc"] = audio_src;
  scene["durationMs"] = float_or_null(duration_ms);
  scene["type"] = "record";
  scene["events"] = nlohmann::json::array();
  doc["scenes"] = nlohmann::json::array({scene});
  doc["keyframes"] = nlohmann::json::array();
  doc["cuts"] = nlohmann::json::array();
  // The trim covers the whole recording, from 0 to the rounded length.
  doc["trimRange"] = {{"inTimeMs", 0}, {"outTimeMs", float_or_null(duration_ms)}};
  doc["canvasConfig"] = {
      {"aspectRatio", "16:9"},      {"bgType", "mesh"},
      {"solidColor", "#0f172a"},    {"customGradStart", "#8b5cf6"},
      {"customGradEnd", "#06b6d4"}, {"borderRadius", 24},
      {"padding", 40},              {"shadowBlur", 30},
      {"cursorStyle", "mac"},       {"cursorSize", 100},
      {"webcamShape", "squircle"},  {"webcamSize", 110},
      {"webcamPosition", {{"x", 0.88}, {"y", 0.85}}},
      {"showWebcamOverlay", true},  {"webcamBorderEnabled", true},
      {"webcamBorderColor", "#ffffff"}, {"webcamBorderWidth", 4},
  };
  doc["audioConfig"] = {{"enhanceAudio", true}, {"noiseReduction", 50}, {"volumeBoost", 50}};
  return doc;
}

Result<LoadedProject> create_default_project(const std::string& folder_text, const MediaTools& tools) {
  const fs::path folder(folder_text);
  const std::string session_dir = to_forward_slashes(folder_text);
  const fs::path video = session_video(folder);
  if (!exists_following_links(video)) {
    return fail("Directory contains no valid recording video (muxed_screen.mp4 or raw_screen.mp4)");
  }
  // A failed probe falls back to ten seconds, so a session whose video cannot be measured still
  // gets a document.
  const auto probed = tools.video_duration(video.string());
  const double duration_secs = probed ? *probed : 10.0;
  const fs::path mic = folder / kMicTrack;
  // kMicTrack is used when it exists; otherwise the kSystemTrack path is used, whether or not that
  // file exists.
  const fs::path audio = exists_following_links(mic) ? mic : folder / kSystemTrack;

  LoadedProject loaded;
  loaded.data = default_project_document(session_dir, to_forward_slashes(video.string()), to_forward_slashes(audio.string()), duration_secs);
  const fs::path target = folder / kProjectFile;
  (void)write_project_document(target, loaded.data.dump(2));
  loaded.path = to_forward_slashes(target.string());
  loaded.created = true;
  return loaded;
}

Result<LoadedProject> load_project_data(const std::string& project_path, const MediaTools& tools) {
  fs::path document(project_path);
  // A folder opens its existing document; a folder without one gets the default, which fails when
  // there is no video.
  if (is_directory_following_links(document)) {
    auto found = existing_project_document(document);
    if (!found) return create_default_project(project_path, tools);
    document = *found;
  }
  // Checked after the folder is resolved, so the error names the document path actually tried.
  if (!exists_following_links(document)) return fail("Project file not found at '{}'", document.string());

  // Counts no project reaches are refused here, before the page is sent (and
  // has to take apart) a document of a million zoom keyframes.
  auto parsed = read_project_document(document);
  // Read errors pass through unchanged, in the texts read_project_document gives.
  if (!parsed) return std::unexpected(parsed.error());
  LoadedProject loaded;
  loaded.data = std::move(*parsed);
  loaded.path = to_forward_slashes(document.string());
  return loaded;
}

}  // namespace tavlet::project
