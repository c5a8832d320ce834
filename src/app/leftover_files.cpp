/*
 * Finds and deletes the files that interrupted work leaves behind. It looks in a given folder and
 * in the folders directly inside it. is_leftover_file_name accepts fixed part-file and concat-list
 * names. It also accepts temporary names, as platform::temporary_file_target reads them, when they
 * use the reserved prefix or stand for one of the program's own files. Each entry is checked with
 * lstat, so links are neither followed nor removed.
 */
#include "app/leftover_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "app/recording/finalize.h"
#include "app/recording/storage_folders.h"
#include "base/log.h"
#include "capture/session_files.h"
#include "export/export_output.h"
#include "platform/atomic_file.h"
#include "project/project_paths.h"

namespace tavlet::app {
namespace fs = std::filesystem;
namespace {

const Logger kLog{"Tavlet"};

// The lists a join hands FFmpeg's concat reader, one per joined medium.
constexpr std::array<std::string_view, 3> kConcatLists = {
    "concat_list_raw_screen.mp4.txt", "concat_list_mic_track.wav.txt", "concat_list_system_audio_track.wav.txt"};

// These are the names the program itself writes; a generic temporary name counts only when it
// stands for one of these.
bool is_program_file_name(std::string_view name) {
  return exporter::is_session_file_name(name) || project::ends_with_ignoring_case(name, ".tavletproj") ||
         std::find(kConcatLists.begin(), kConcatLists.end(), name) != kConcatLists.end();
}

bool is_regular_file_not_link(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_folder_not_link(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Goes one level deep only, because subfolders are scanned with with_subfolders false. If the
// folder cannot be opened or an iteration step fails, the scan ends and returns the count removed
// so far.
size_t remove_in(const fs::path& folder, bool with_subfolders) {
  size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    // Using lstat here keeps a link to a folder from being entered.
    if (with_subfolders && is_folder_not_link(path)) {
      removed += remove_in(path, false);
      continue;
    }
    if (!is_leftover_file_name(name) || !is_regular_file_not_link(path)) continue;
    // A failed unlink is skipped without a message and is not counted.
    if (::unlink(path.c_str()) == 0) {
      ++removed;
      kLog.info("Removed '{}', left by work that was cut short", path.string());
    }
  }
  return removed;
}

}  // namespace

bool is_leftover_file_name(std::string_view name) {
  if (name == kMuxedPartFile || name == capture::kFinishedScreenPartFile) return true;
  if (std::find(kConcatLists.begin(), kConcatLists.end(), name) != kConcatLists.end()) return true;
  // A name that is not a temporary name at all cannot be a leftover.
  const auto target = platform::temporary_file_target(name);
  if (!target) return false;
  return name.starts_with(".tavlet_") || is_program_file_name(*target);
}

size_t remove_leftover_files(const fs::path& folder) {
  // The folder itself may be a link the user made (a projects folder on another disk).
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return 0;
  return remove_in(folder, true);
}

void remove_leftover_files_at_startup() {
  size_t removed = remove_leftover_files(project::projects_root_dir());
  for (const fs::path& folder : remembered_storage_folders()) removed += remove_leftover_files(folder);
  if (removed > 0) kLog.info("Removed {} file(s) left by work cut short in an earlier run", removed);
}

}  // namespace tavlet::app
