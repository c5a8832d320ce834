#pragma once
// The side file a recording's tracker appends to about once a second, so a
// process killed mid-recording still leaves its clicks and moves behind. One
// line per event, each line a one-element array in the tracking file's own
// layout with its line breaks taken out; a torn last line is skipped.
//
// The tracker thread alone writes it; the stop writes tracking_events.json and
// removes it. A session opened with a side file but no tracking file gets the
// tracking file made from it (recover_tracking_file).
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "tracking/input_event.h"

namespace tavlet::tracking {

// "tracking_events.partial.jsonl" beside `tracking_file`.
std::filesystem::path tracking_side_file(const std::filesystem::path& tracking_file);

class TrackingSideFile {
 public:
  // Replaces whatever stands at `path` (a planted link is removed, not
  // followed) with an empty file only the owner may read.
  static Result<TrackingSideFile> create(const std::filesystem::path& path);

  // Appends the events and hands them to the system.
  Status append(std::span<const InputEvent> events);

  // Closes and deletes the file.
  void remove();

 private:
  std::filesystem::path path_;
  std::ofstream out_;
};

// The events of a side file in file order; lines that do not read are skipped.
std::vector<InputEvent> read_tracking_side_file(const std::filesystem::path& path);

// When `tracking_file` is missing and its side file is there: writes the
// tracking file from the side file's events (repeated moves dropped, as the
// stop does) and removes the side file. True when a file was made.
bool recover_tracking_file(const std::filesystem::path& tracking_file);

}  // namespace tavlet::tracking
