/*
 * Keeps a one-line-per-event side file beside the tracking file and turns it back into a tracking
 * file after an interrupted recording. create clears the path and opens a fresh, owner-only file;
 * append writes each event through the tracking writer as a one-element array squeezed onto one
 * line, and flushes once per batch. read_tracking_side_file reads every line on its own, so a line
 * that fails costs only that event. recover_tracking_file builds on that reader and deletes the
 * side file only once the tracking file is saved.
 */
#include "tracking/tracking_side_file.h"

#include <algorithm>
#include <system_error>

#include "base/log.h"
#include "tracking/tracker_thread.h"
#include "tracking/tracking_file.h"
#include "platform/regular_file.h"

namespace tavlet::tracking {
namespace fs = std::filesystem;

fs::path tracking_side_file(const fs::path& tracking_file) {
  return tracking_file.parent_path() / "tracking_events.partial.jsonl";
}

Result<TrackingSideFile> TrackingSideFile::create(const fs::path& path) {
  std::error_code error;
  // Removing first means the open below always creates a new file rather than truncating through a
  // link; when nothing stands there, the failure is ignored.
  fs::remove(path, error);  // a link is removed itself, its target left alone
  TrackingSideFile file;
  file.path_ = path;
  file.out_.open(path, std::ios::binary | std::ios::trunc);
  if (!file.out_) return fail("cannot create \"{}\"", path.string());
  // Empty still: what is typed is written only once others cannot read it.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
  if (error) return fail("cannot restrict \"{}\": {}", path.string(), error.message());
  return file;
}

Status TrackingSideFile::append(std::span<const InputEvent> events) {
  if (events.empty()) return ok();
  std::string lines;
  for (const InputEvent& event : events) {
    // Strings in the layout are escaped, so its only raw line breaks are layout.
    std::string text = write_tracking_events(std::span(&event, 1));
    std::erase(text, '\n');
    lines += text;
    lines += '\n';
  }
  out_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  // Flushing per batch hands the lines to the system at once, so a killed process loses at most
  // the batch being written.
  out_.flush();
  if (!out_) return fail("cannot write \"{}\"", path_.string());
  return ok();
}

void TrackingSideFile::remove() {
  out_.close();
  std::error_code error;
  fs::remove(path_, error);
}

std::vector<InputEvent> read_tracking_side_file(const fs::path& path) {
  std::vector<InputEvent> events;
  auto text = platform::read_regular_file(path, platform::kDocumentMaxBytes);
  if (!text) return events;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // With no newline left, the rest is the line (a torn tail) and is consumed whole, which ends
    // the loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // Each line is parsed alone as a full array; one that fails to read adds nothing and the next
    // line is still tried.
    if (auto read = read_tracking_events(line)) events.insert(events.end(), read->begin(), read->end());
  }
  return events;
}

bool recover_tracking_file(const fs::path& tracking_file) {
  std::error_code error;
  const fs::path side = tracking_side_file(tracking_file);
  // symlink_status does not follow links, so even a dangling link at the tracking file's name
  // blocks recovery, and a side file that is itself a link is refused.
  if (fs::exists(fs::symlink_status(tracking_file, error)) || !fs::is_regular_file(fs::symlink_status(side, error))) {
    return false;
  }
  const std::vector<InputEvent> events = drop_repeated_moves(read_tracking_side_file(side));
  if (auto saved = save_tracking_file(tracking_file, events); !saved) {
    Logger{"InputTracker"}.error("Failed to recover input events: {}", saved.error());
    return false;
  }
  Logger{"InputTracker"}.info("Recovered {} input events of an interrupted recording -> '{}'", events.size(),
                              tracking_file.string());
  // Reached only after a successful save; when saving fails the side file stays for a later
  // attempt.
  fs::remove(side, error);
  return true;
}

}  // namespace tavlet::tracking
