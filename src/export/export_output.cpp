/*
 * Guards where an export writes and manages its temporary file. check_export_output refuses
 * targets that are folders, source inputs or session files. create_temporary_output first sweeps
 * stale ".tavlet_" temporaries from the target's folder, then reserves a new one;
 * commit_temporary_output renames it over the target. The sweep depends on is_export_leftover_name
 * matching only temporary names and on kLeftoverAge sparing files still being written.
 */
#include "export/export_output.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <system_error>

#include "base/log.h"
#include "platform/atomic_file.h"

namespace tavlet::exporter {
namespace fs = std::filesystem;
namespace {

// These names are compared case-insensitively through same_name; _export_filter.txt is the graph
// script the encoder command may write.
constexpr std::array<std::string_view, 17> kSessionFiles = {
    "raw_screen.mp4",         "raw_screen.recording.mp4", "muxed_screen.mp4",      "mic_track.wav",
    "system_audio_track.wav", "raw_webcam.mp4",           "raw_webcam.webm",       "tracking_events.json",
    "tracking_events.partial.jsonl", "capture_manifest.json", "project.tavletproj", "project.json",
    "thumbnail.jpg",          "timestamps.bin",           "export_keyframe.mp4",   "_export_filter.txt",
    "temp_raw_screen.mp4"};

const Logger kLog{"OfflineExport"};

// An export that is running writes its file all the time.
constexpr auto kLeftoverAge = std::chrono::minutes(2);

bool same_name(std::string_view a, std::string_view b) {
  // Lengths must match first; then the bytes are compared after tolower on unsigned char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // equivalent needs both paths to exist, so for a target not yet created the weakly canonical
  // forms are compared instead.
  if (fs::equivalent(a, b, ec)) return true;
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

}  // namespace

bool is_session_file_name(std::string_view name) {
  return std::ranges::any_of(kSessionFiles, [&](std::string_view file) { return same_name(file, name); });
}

bool is_export_leftover_name(std::string_view name) {
  // ".tavlet_" + six letters or digits (the temporary file's unique part) + "_" + the output's name.
  constexpr std::string_view kPrefix = ".tavlet_";
  constexpr size_t kUnique = 6;
  // At least one character must follow the underscore.
  if (!name.starts_with(kPrefix) || name.size() <= kPrefix.size() + kUnique + 1) return false;
  const std::string_view unique = name.substr(kPrefix.size(), kUnique);
  if (!std::ranges::all_of(unique, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
    return false;
  }
  if (name[kPrefix.size() + kUnique] != '_') return false;
  // For example, ".tavlet_a1B2c3_talk.mp4" gives "talk.mp4" and is accepted, while
  // ".tavlet_a1B2c3_muxed_screen.mp4" is refused as a session name.
  const std::string_view output = name.substr(kPrefix.size() + kUnique + 1);
  // A session's own files are finished the same way by the recorder and the
  // appends: theirs to clean up, not the export's.
  return output.size() > 4 && same_name(output.substr(output.size() - 4), ".mp4") && output != ".mp4" &&
         !is_session_file_name(output);
}

Status check_export_output(const fs::path& output, std::span<const fs::path> session_dirs,
                           std::span<const fs::path> inputs) {
  std::error_code ec;
  // An empty path, or one ending in a separator, has no file name.
  if (output.empty() || !output.has_filename()) return fail("Export failed: '{}' is not a file name", output.string());
  // An error from is_directory makes it return false, so the check goes on.
  if (fs::is_directory(output, ec)) return fail("Export failed: the output '{}' is a folder", output.string());
  for (const fs::path& input : inputs) {
    if (same_file(output, input))
      return fail("Export failed: the output file '{}' is one of the recording's source files", output.string());
  }
  const auto refuse = [&] {
    return fail("Export failed: the output file '{}' is one of the recording's session files", output.string());
  };
  // The output's own folder (links resolved) against each session folder;
  // the output itself may be a link the rename replaces, so its name counts.
  const fs::path folder = fs::weakly_canonical(fs::absolute(output, ec).parent_path(), ec);
  for (const fs::path& session : session_dirs) {
    const fs::path session_folder = fs::weakly_canonical(session, ec);
    // The name test applies only when the folders resolve to the same place; the same_file loop
    // below catches other paths that resolve to a session file.
    if (!ec && folder == session_folder && is_session_file_name(output.filename().string())) return refuse();
    for (std::string_view name : kSessionFiles) {
      if (same_file(output, session / name)) return refuse();
    }
  }
  return ok();
}

void remove_export_leftovers(const fs::path& folder, fs::file_time_type older_than) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Iteration stops at the first error, so an unreadable folder simply removes nothing.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_export_leftover_name(name)) continue;
    // Only regular files (never a link, whatever it names), and none another
    // export may still be writing.
    std::error_code file_ec;
    // symlink_status inspects the entry itself, so a link named like a temporary is skipped, not
    // followed.
    if (!fs::is_regular_file(fs::symlink_status(it->path(), file_ec)) || file_ec) continue;
    const auto written = fs::last_write_time(it->path(), file_ec);
    // A file written at or after older_than is left alone, as is one whose time cannot be read.
    if (file_ec || written >= older_than) continue;
    if (fs::remove(it->path(), file_ec)) kLog.info("Removed '{}', left by an export that was cut short", it->path().string());
  }
}

Result<fs::path> create_temporary_output(const fs::path& output) {
  std::error_code ec;
  const fs::path folder = fs::absolute(output, ec).parent_path();
  // If the absolute path cannot be formed, the sweep is skipped but the reservation still goes
  // ahead.
  if (!ec) remove_export_leftovers(folder, fs::file_time_type::clock::now() - kLeftoverAge);
  return platform::reserve_temporary_file(output);
}

Status commit_temporary_output(const fs::path& temporary, const fs::path& output) {
  return platform::commit_temporary_file(temporary, output);
}

}  // namespace tavlet::exporter
