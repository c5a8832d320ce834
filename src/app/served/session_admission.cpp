/*
 * Decides which folders pages may use as recording roots and session folders, comparing canonical
 * path strings separated by '/'. is_forbidden_folder is the shared veto. check_recording_root also
 * refuses the program's own data folder. is_admissible_session_folder also needs the folder to be
 * placed somewhere known and to hold a screen video. Dialog picks live in one process-wide list
 * behind its own mutex.
 */
#include "app/served/session_admission.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "app/recording/storage_folders.h"
#include "platform/known_folders.h"
#include "platform/regular_file.h"
#include "project/project_paths.h"

namespace tavlet::app {
namespace fs = std::filesystem;
namespace {

// Relative, missing and non-folder paths give nothing; links are resolved, so later comparisons
// are by real location.
std::optional<std::string> canonical_folder(const fs::path& path) {
  std::error_code ec;
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec || !fs::is_directory(canonical, ec)) return std::nullopt;
  return canonical.string();
}

// weakly_canonical resolves the existing prefix and keeps the rest lexically, so a home or data
// folder that does not exist yet still gives a path.
std::optional<std::string> canonical_or_lexical(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(*path, ec);
  if (ec) return std::nullopt;
  return canonical.string();
}

// "/a/bc" is not inside "/a/b" because the next character must be '/'; the root is special-cased,
// since that test would need "//".
bool is_inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// Canonical files and folders the user picked in dialogs this run.
struct Picked {
  std::mutex mutex;
  std::vector<std::string> paths;
};

Picked& picked() {
  static Picked instance;
  return instance;
}

bool was_picked(const std::string& canonical_folder) {
  Picked& p = picked();
  std::lock_guard lock(p.mutex);
  return std::ranges::any_of(p.paths, [&](const std::string& path) {
    // A folder counts when it is the pick itself, directly holds a picked path, or lies anywhere
    // inside a picked folder.
    return path == canonical_folder || fs::path(path).parent_path() == canonical_folder ||
           is_inside(canonical_folder, path);
  });
}

}  // namespace

bool is_forbidden_folder(const std::string& given) {
  // "/a/b/" (as ".." leaves it) and "/a/b" are one folder.
  std::string folder = given;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder == "/") return true;
  const auto home = canonical_or_lexical(platform::known_folder(platform::KnownFolder::Home));
  // is_inside(home, folder) means home lies within folder, so home and every folder above it are
  // forbidden.
  if (home && (folder == *home || is_inside(*home, folder))) return true;
  // The program's own data folder is a root of its own, wherever it lies; no
  // session lives there.
  const auto own = canonical_or_lexical(platform::local_data_dir());
  // Checked before the hidden-folder rule, so the data folder and anything in it pass even with a
  // dotted component on their path.
  if (own && (folder == *own || is_inside(folder, *own))) return false;
  // Hidden folders hold keys, keyrings, settings and other programs' data.
  for (const auto& part : fs::path(folder)) {
    // A component starting with '.' at any depth forbids the folder.
    if (part.string().starts_with('.')) return true;
  }
  return false;
}

void note_picked_path(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(path, ec);
  if (ec || canonical.empty()) return;
  Picked& p = picked();
  std::lock_guard lock(p.mutex);
  // Picks beyond 1024 are dropped without notice and never count.
  if (p.paths.size() < 1024) p.paths.push_back(canonical.string());
}

Result<std::string> check_recording_root(const std::string& output_path) {
  // An empty path picks the projects folder without any checks.
  if (output_path.empty()) return project::projects_root_dir().string();
  const fs::path root(output_path);
  if (!root.is_absolute()) return fail("Cannot record into '{}': the folder must be given by its full path", output_path);
  std::error_code ec;
  // The folder may not exist yet; its nearest existing part decides.
  std::string canonical = fs::weakly_canonical(root, ec).string();
  while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
  const auto own = canonical_or_lexical(platform::local_data_dir());
  // A failing weakly_canonical also refuses; on success the path is returned as given, not
  // canonicalised.
  if (ec || is_forbidden_folder(canonical) || (own && (canonical == *own || is_inside(canonical, *own)))) {
    return fail("Cannot record into '{}': choose a folder that is not your home folder itself, a hidden folder or "
                "the program's own folder",
                output_path);
  }
  return output_path;
}

bool is_admissible_session_folder(const fs::path& folder, const std::optional<std::string>& recording_dir) {
  const auto canonical = canonical_folder(folder);
  if (!canonical || is_forbidden_folder(*canonical)) return false;
  if (recording_dir) {
    // The folder being recorded is admitted at once, before the placement and screen-video checks.
    if (const auto recording = canonical_folder(*recording_dir); recording && *recording == *canonical) return true;
  }
  const fs::path parent = fs::path(*canonical).parent_path();
  const auto projects = canonical_folder(project::projects_root_dir());
  const auto storage = remembered_storage_folders();
  const bool placed = (projects && parent == *projects) || std::ranges::find(storage, parent) != storage.end() ||
                      was_picked(*canonical);
  if (!placed) return false;
  // A session holds its screen video (or the recording of it).
  for (const char* name : {"raw_screen.mp4", "muxed_screen.mp4", "raw_screen.recording.mp4"}) {
    // The first of these names for which regular_file_size gives a value admits the folder.
    if (platform::regular_file_size(fs::path(*canonical) / name, UINT64_MAX)) return true;
  }
  return false;
}

}  // namespace tavlet::app
