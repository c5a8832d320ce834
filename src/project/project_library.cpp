#include "project/project_library.h"

#include <fstream>
#include <sstream>

#include "base/json_text.h"
#include "base/log.h"
#include "platform/file_manager.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "project/document_files.h"
#include "project/project_paths.h"
#include "project/session_files.h"

namespace tavlet::project {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"Tavlet"};

std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

// "Recording_<stamp>_Copy", or the first free "_Copy_N" when a duplicate of the
// same second already took it.
fs::path free_duplicate_folder(const fs::path& root, const std::string& stamp) {
  const std::string base = "Recording_" + stamp + "_Copy";
  fs::path candidate = root / base;
  for (int n = 2; exists_following_links(candidate); ++n) candidate = root / (base + "_" + std::to_string(n));
  return candidate;
}

// An empty source (a session without a webcam or without a sound file) stays
// empty: made into the folder's own path, the editor would take it for a
// file and the preview would draw a webcam tile the export does not have.
void rewrite_source(nlohmann::json& scene, const char* key, const std::string& session_dir) {
  auto it = scene.find(key);
  if (it == scene.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return;
  *it = session_dir + "/" + source_file_name(it->get<std::string>());
}

}  // namespace

void rewrite_duplicated_document(nlohmann::json& doc, const std::string& id, const std::string& name,
                                 const std::string& session_dir, const std::string& updated_at) {
  if (doc.is_null()) doc = nlohmann::json::object();
  if (!doc.is_object()) return;
  doc["id"] = id;
  doc["name"] = name;
  doc["sessionDir"] = session_dir;
  doc["updatedAt"] = updated_at;
  auto scenes = doc.find("scenes");
  if (scenes == doc.end() || !scenes->is_array()) return;
  for (auto& scene : *scenes) {
    if (scene.is_null()) scene = nlohmann::json::object();
    if (!scene.is_object()) continue;
    scene["sessionDir"] = session_dir;
    for (const char* key : {"videoSrc", "audioSrc", "webcamSrc"}) rewrite_source(scene, key, session_dir);
  }
}

Result<ProjectEntry> duplicate_project(const fs::path& projects_root, const std::string& source_dir,
                                       const std::optional<std::string>& new_name, const MediaTools& tools) {
  const fs::path source(source_dir);
  std::error_code ec;
  const fs::file_status status = fs::status(source, ec);
  if (ec || !fs::exists(status)) return fail("Source project directory does not exist");
  // Checked before anything is created, so a bad source leaves no empty folder behind.
  if (!fs::is_directory(status)) return std::unexpected(os_error_text(std::make_error_code(std::errc::not_a_directory)));
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected(os_error_text(ec));

  const fs::path target = free_duplicate_folder(projects_root, format_local_stamp(std::time(nullptr)));
  fs::create_directories(target, ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path from = source / it->path().filename();
    if (is_directory_following_links(from) || !exists_following_links(from)) continue;
    // A link planted in the session would copy the file it names (another of
    // the user's files, a device) into a folder the pages can read.
    if (!platform::resolves_inside(from, source) || !platform::regular_file_size(from, UINT64_MAX)) continue;
    std::error_code copy_error;
    fs::copy_file(from, target / from.filename(), fs::copy_options::overwrite_existing, copy_error);
  }

  const std::string name = new_name ? *new_name : "Copy of " + final_path_component(source_dir);
  const std::string session_dir = to_forward_slashes(target.string());
  const std::string id = "proj_" + std::to_string(unix_millis_now());
  const fs::path document = target / kProjectFile;
  if (exists_following_links(document)) {
    auto text = platform::read_regular_file(document, platform::kDocumentMaxBytes);
    auto doc = text ? parse_json(*text) : std::unexpected(text.error());
    if (doc) {
      rewrite_duplicated_document(*doc, id, name, session_dir, now_local_text());
      (void)write_project_document(document, doc->dump(2));
    }
  }

  ProjectEntry entry;
  entry.id = id;
  entry.name = name;
  entry.path = to_forward_slashes(document.string());
  entry.session_dir = session_dir;
  const fs::path video = session_video(target);
  entry.has_video = exists_following_links(video);
  if (entry.has_video) {
    entry.video_path = to_forward_slashes(video.string());
    auto duration = tools.video_duration(video.string());
    entry.duration_secs = duration ? *duration : 0.0;
  }
  if (exists_following_links(target / kThumbnail)) entry.thumbnail_path = to_forward_slashes((target / kThumbnail).string());
  entry.created_at = now_local_text();
  entry.updated_at = now_local_text();
  return entry;
}

Status delete_project_session(const fs::path& projects_root, const std::string& session_dir) {
  if (!is_directory_following_links(session_dir)) return fail("Directory does not exist");
  std::error_code ec;
  const fs::path root = fs::canonical(projects_root, ec);
  if (ec) return fail("Failed to delete project directory: the projects folder cannot be resolved");
  const fs::path folder = fs::canonical(session_dir, ec);
  if (ec) return fail("Failed to delete project directory: {}", os_error_text(ec));
  // Only a session folder inside the projects folder; never the root, home or
  // a link's target elsewhere.
  if (folder.parent_path() != root) {
    return fail("Failed to delete project directory: '{}' is not a session folder of the projects folder", session_dir);
  }
  fs::remove_all(folder, ec);
  if (ec) return fail("Failed to delete project directory: {}", os_error_text(ec));
  kLog.info("Project directory deleted: '{}'", session_dir);
  return {};
}

Status reveal_project_in_explorer(const std::string& path) {
  if (!exists_following_links(path)) return fail("Target path does not exist");
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return platform::reveal_in_file_manager(absolute.string(), !is_directory_following_links(path));
}

}  // namespace tavlet::project
