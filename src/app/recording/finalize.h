#pragma once
// The finalisation after a stop, on its own thread, in two parts so that the
// editor opens the session within seconds whatever its length:
//   1. finalize_session: makes the finished screen video from the recording
//      file (screen_finish.h), waits (bounded) for the webcam and audio files
//      and records the webcam delay in the manifest; the session is then
//      announced with "recording-stopped" naming raw_screen.mp4, which the
//      editor opens beside the raw tracks at once.
//   2. finish_mixed_video: mixes the enhanced microphone and the system audio
//      into muxed_screen.mp4 beside the untouched screen video (about 13 s of
//      work a recorded minute, so it runs at a low priority after the
//      announcement) and announces it with "session-finished".
// The finished session holds what it always did. Every failure is absorbed;
// both events are always sent.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recording/recorder_set.h"
#include "base/result.h"

namespace tavlet::app {

inline constexpr std::chrono::milliseconds kWebcamFinishTimeout{8000};
inline constexpr std::chrono::milliseconds kAudioFinishTimeout{10000};
inline constexpr uint64_t kMaxClockDelayMs = 2500;
inline constexpr double kMaxFileDelaySecs = 5.0;

inline constexpr std::string_view kMuxedVideoFile = "muxed_screen.mp4";
// What muxed_screen.mp4 is written as until it is complete.
inline constexpr std::string_view kMuxedPartFile = "muxed_screen.mp4.part";
inline constexpr std::string_view kMicTrackFile = "mic_track.wav";
inline constexpr std::string_view kSystemTrackFile = "system_audio_track.wav";
inline constexpr std::string_view kWebcamFile = "raw_webcam.mp4";

// Webcam delay from the clocks: first frame minus start in whole ms, capped at
// 2500; 0 without a start or a first frame after it.
uint64_t webcam_clock_delay_ms(const WebcamClock& clock);

// Webcam delay from the file durations: the screen video's extra length in ms
// (halves away from zero) when it is longer by at most 5 s; none otherwise.
std::optional<uint64_t> webcam_file_delay_ms(double screen_secs, double webcam_secs);

// The audio filter graph for the tracks present (at least one); the mix's
// output pad is [a]. The microphone passes the voice enhancement chain.
std::string mux_filter_graph(bool has_mic, bool has_system);

// FFmpeg's arguments for the mux of the session's tracks into muxed_screen.mp4
// (written as muxed_screen.mp4.part, in the MP4 format named). The mix ends
// with the screen video (`screen_secs` long; 0 when not known), whatever
// length the tracks claim.
std::vector<std::string> mux_arguments(std::string_view session_dir, bool has_mic, bool has_system,
                                       double screen_secs);

// A track counts when its file is more than 100 bytes long.
bool audio_track_present(const std::string& path);

// "<session_dir>/<file>" as the finalisation names the session's files.
std::string finalize_file(std::string_view session_dir, std::string_view file);

// What the finalisation is doing, for the page's processing veil: the step
// ("webcam", "audio", "mix", "video") and how far it is, 0..1, or negative
// when that is not known. Called on the finalisation thread.
using FinishReport = std::function<void(std::string_view step, double progress)>;

// What the finalisation needs from the tool services (tests replace them).
struct FinalizeTools {
  std::function<std::string()> find_ffmpeg;
  std::function<Result<double>(const std::string&)> media_duration;
  std::chrono::milliseconds mux_timeout{std::chrono::hours(4)};
  FinishReport report;  // may be empty
};
FinalizeTools default_finalize_tools();

struct FinalizeOutcome {
  uint64_t webcam_delay_ms = 0;
  // The video the session is announced with: raw_screen.mp4 when it
  // exists, else empty.
  std::string video_path;
  // The tracks the mixed file is made of (each more than 100 bytes).
  bool has_mic = false;
  bool has_system = false;
  // What the page must tell the user, empty when all went well (for instance
  // the screen video could not be finished on a full disk).
  std::string notice;
};

// The screen step: the finished screen video made from the recording file;
// the notice for the page when that failed, else empty.
std::string finish_screen_step(const std::string& session_dir, const FinalizeTools& tools);

// The steps before "recording-stopped". Blocks only for the screen video's
// finish (a rename, or a stream copy when the encoder's own file does not
// do), the bounded waits and the webcam's duration probes.
FinalizeOutcome finalize_session(const std::string& session_dir, RecorderSet& recorders, const FinalizeTools& tools);

// What making muxed_screen.mp4 gave: its path, or empty when it could not be
// made; and what the user must be told when it could not (a full disk).
struct MixedVideo {
  std::string path;
  std::string notice;
};

// Makes muxed_screen.mp4 (the mix of the tracks beside the screen video, or a
// copy of the screen video when there is no track or the mix fails), written
// under a temporary name and renamed, so an interrupted finish never leaves a
// half file under the real name. A mix cut off by the program's exit or by a
// full disk is not replaced by a copy: the session keeps its tracks and no
// muxed_screen.mp4, so the mix is made again later. Reports the mix's
// progress as the step "mix". Blocks for the FFmpeg run or the copy.
MixedVideo finish_mixed_video(const std::string& session_dir, const FinalizeOutcome& outcome,
                              const FinalizeTools& tools);

// The "recording-stopped" payload: duration_secs, session_dir, video_path,
// and notice when there is something the user must be told.
void announce_recording_stopped(uint64_t duration_secs, const std::string& session_dir,
                                const std::string& video_path, const std::string& notice = {});

// The "session-finished" payload: session_dir, video_path (muxed_screen.mp4,
// or empty when it could not be made), and notice when the user must be told.
void announce_session_finished(const std::string& session_dir, const MixedVideo& mixed);

}  // namespace tavlet::app
