/*
 * Sets aside a damaged project document and builds a fresh default project from the recording in
 * its folder. open_recording_afresh checks that the path is an absolute, document-named regular
 * file and that a recording exists, then calls keep_damaged_copy before building anything. Only
 * after the copy succeeds does it probe the video's duration and pick an audio track.
 * keep_damaged_copy reuses a byte-identical earlier copy when one exists, else creates a new
 * timestamped name.
 */
#include "project/damaged_document.h"

#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "base/log.h"
#include "platform/regular_file.h"
#include "project/project_paths.h"
#include "project/session_files.h"

namespace tavlet::project {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"Tavlet"};

bool is_document_name(const std::string& path) {
  return ends_with_ignoring_case(path, ".tavletproj") || ends_with_ignoring_case(path, ".json");
}

bool is_regular(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Sizes are compared first, so both files are read whole only when their lengths agree; a size
// that cannot be read counts as different.
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  auto left = platform::read_regular_file(a, platform::kDocumentMaxBytes);
  auto right = platform::read_regular_file(b, platform::kDocumentMaxBytes);
  return left && right && *left == *right;
}

}  // namespace

nlohmann::ordered_json to_json(const RecoveredProject& recovered) {
  nlohmann::ordered_json out = to_json(recovered.project);
  out["damagedCopy"] = recovered.damaged_copy;
  return out;
}

Result<fs::path> keep_damaged_copy(const fs::path& document) {
  const fs::path folder = document.parent_path();
  const std::string stem = document.stem().string();
  const std::string extension = document.extension().string();
  const std::string prefix = stem + ".damaged-";

  // Opening the same damaged project again keeps the one copy it already has.
  std::error_code ec;
  // A folder that cannot be listed, or an error while listing, ends the search quietly and falls
  // through to making a new copy.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(extension) && is_regular(it->path()) && same_bytes(it->path(), document)) {
      return it->path();
    }
  }

  const std::string stamp = fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(std::time(nullptr)));
  std::string last_error = "no free name";
  // Copies made within the same second get the suffixes "-2" up to "-100" before giving up.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string suffix = attempt == 1 ? "" : fmt::format("-{}", attempt);
    const fs::path copy = folder / (prefix + stamp + suffix + extension);
    // Without overwrite the copy is created exclusively: a file of that name is never replaced.
    std::error_code copy_ec;
    if (fs::copy_file(document, copy, fs::copy_options::none, copy_ec)) return copy;
    last_error = copy_ec.message();
    // Any error other than a taken name stops the attempts, and its text becomes the reason
    // reported.
    if (copy_ec != std::errc::file_exists) break;
  }
  return fail("Could not keep a copy of the damaged document: {}", last_error);
}

Result<RecoveredProject> open_recording_afresh(const std::string& document_path, const MediaTools& tools) {
  const fs::path document(document_path);
  // Only documents: a page must not be able to have arbitrary files copied.
  if (!document.is_absolute() || !is_document_name(document_path) || !is_regular(document)) {
    return fail("Not a project document: '{}'", document_path);
  }
  const fs::path folder = document.parent_path();
  const fs::path video = session_video(folder);
  if (!exists_following_links(video)) return fail("The project's folder holds no recording");

  auto copy = keep_damaged_copy(document);
  if (!copy) return std::unexpected(copy.error());
  kLog.info("Kept the damaged document '{}' as '{}'", document.string(), copy->string());

  // When the duration cannot be probed, the default document is built for 10 seconds.
  const auto probed = tools.video_duration(video.string());
  const fs::path mic = folder / kMicTrack;
  // The microphone track is used when present; otherwise the system track's path is used whether
  // or not that file exists.
  const fs::path audio = exists_following_links(mic) ? mic : folder / kSystemTrack;
  RecoveredProject recovered;
  recovered.project.data = default_project_document(to_forward_slashes(folder.string()), to_forward_slashes(video.string()),
                                                    to_forward_slashes(audio.string()), probed ? *probed : 10.0);
  // The fresh project keeps the damaged document's own path, so the editor's next save writes over
  // it.
  recovered.project.path = to_forward_slashes(document.string());
  recovered.project.created = true;
  recovered.damaged_copy = to_forward_slashes(copy->string());
  return recovered;
}

}  // namespace tavlet::project
