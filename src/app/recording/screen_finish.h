#pragma once
// The screen half of finishing a session: the screen is recorded into a
// fragmented MP4 (raw_screen.recording.mp4) that stays readable however the
// recording ends; finishing makes the ordinary raw_screen.mp4 that the
// editor, the export and the library read from the same packets (the
// encoder's own ordinary copy, or FFmpeg's stream copy of the recording),
// and removes the recording file. A session whose recording file is still
// there and not being written was cut short (a full disk, a crash, a power
// cut); finishing it keeps all but its last fragment (about a second).
//
// Any thread; finishing blocks for the rename, or for FFmpeg's copy when one is needed.
// One finish runs at a time in the process.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::app {

enum class ScreenFinish {
  kNone = 0,
  kNothingToFinish,  // no recording file: finished before, or never recorded
  kBeingRecorded,    // a recording (of this or another program) still writes it
  kEmpty,            // the recording ended before its first fragment: removed
  kFinished,         // raw_screen.mp4 made, the recording file removed
};

// The whole fragments (an index box followed by its media box) at the head
// of a fragmented MP4, and the bytes up to the end of the last of them; none
// for a file that cannot be read.
struct FragmentScan {
  uint64_t fragments = 0;
  uint64_t whole_bytes = 0;
  uint64_t media_bytes = 0;  // the frames' bytes (media box bodies) of those fragments
};
FragmentScan scan_fragments(const std::filesystem::path& file);
uint64_t whole_fragments(const std::filesystem::path& file);

// The length in seconds of an ordinary MP4 such as finishing makes (one
// movie header, no fragments), as FFmpeg's probe gives it: the movie
// header's duration in whole microseconds. None for any other file, which is
// left to that probe: the editor opening after a stop starts no process.
std::optional<double> finished_video_seconds(const std::filesystem::path& file);

// The frames' bytes (media box bodies) of an ordinary MP4 such as finishing
// makes; none for any other file, such as one whose writer never wrote its end.
std::optional<uint64_t> finished_media_bytes(const std::filesystem::path& file);

// True when the session holds a recording file (being written or cut short).
bool has_screen_recording(const std::filesystem::path& session_dir);

// Makes raw_screen.mp4 from the session's recording file: the ordinary MP4
// the encoder wrote beside it (raw_screen.mp4.part) is put in place when it
// holds the same frames' bytes as the recording's whole fragments, the same
// packets a copy would give; else it is removed and the video stream copied
// with FFmpeg. When the disk has
// no room for the copy, the recording file itself, cut after its last whole
// fragment, becomes raw_screen.mp4 (a fragmented MP4, still playable). Any
// other error leaves the recording file as it is, to be finished later, and
// raw_screen.mp4 untouched.
Result<ScreenFinish> finish_screen_recording(const std::filesystem::path& session_dir, const std::string& ffmpeg);

// Opening a session: when `path` (the session folder, a file in it, or its
// screen video) belongs to a session whose recording was cut short, finishes
// it first. Quiet: a failure is logged and the opening goes on.
void finish_session_being_opened(const std::filesystem::path& path, const std::string& ffmpeg);

// A session that was cut short and what finishing it gave.
struct InterruptedSession {
  std::string session_dir;
  ScreenFinish outcome = ScreenFinish::kNone;
  std::string error;  // set when finishing failed
};

// Finishes every session folder directly inside `root` whose recording was
// cut short; sessions being recorded and linked folders are left alone.
std::vector<InterruptedSession> finish_interrupted_sessions(const std::filesystem::path& root,
                                                            const std::string& ffmpeg);

// What the page shows for one of them.
std::string interrupted_session_notice(const InterruptedSession& session);

}  // namespace tavlet::app
