#pragma once
// The finalisation after a stop, on its own thread: waits (bounded) for the
// webcam and audio files, records the webcam delay in the manifest, mixes the
// enhanced microphone and the system audio into muxed_screen.mp4 beside the
// untouched screen video, and announces the session with "recording-stopped".
// Every failure is absorbed; the event is always sent.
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

// FFmpeg's arguments for the mux of the session's tracks into muxed_screen.mp4.
std::vector<std::string> mux_arguments(std::string_view session_dir, bool has_mic, bool has_system);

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
  // The video the session is announced with: muxed_screen.mp4 when it was
  // made (mux or copy), else raw_screen.mp4 when that exists, else empty.
  std::string video_path;
};

// The steps before the event. Blocks for the waits and the FFmpeg run.
FinalizeOutcome finalize_session(const std::string& session_dir, RecorderSet& recorders, const FinalizeTools& tools);

// The "recording-stopped" payload: duration_secs, session_dir, video_path.
void announce_recording_stopped(uint64_t duration_secs, const std::string& session_dir,
                                const std::string& video_path);

}  // namespace tavlet::app
