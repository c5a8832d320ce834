#pragma once
// One recorded track: the thread body that opens its device, runs the stream
// in standby and keeps the file on the clock, and the stream's data callback.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "audio/audio_recorder.h"
#include "audio/fill_math.h"
#include "audio/recording_cells.h"
#include "audio/wav_writer.h"
#include "platform/audio_stream.h"

namespace tavlet::audio {

struct TrackRequest {
  TrackKind kind = TrackKind::None;
  std::string path;
  std::string mic_device_id;  // microphone only
};

// The file side of one track, shared by its thread and its stream callback.
struct TrackFile {
  std::mutex mutex;                  // one per track: guards writer and every append
  std::optional<WavWriter> writer;   // taken out (empty) once finalised
  std::atomic<uint64_t> samples_written{0};  // silence included; changes only under `mutex`
  uint64_t trailing_fill = 0;  // silence at the end of the track since the last real audio (under `mutex`)
  uint32_t channels = 0;             // set before the stream starts, then read-only
  uint64_t samples_per_second = 0;
  FillLimits limits;
  std::string label;                 // "mic" / "system audio", for log lines
  std::atomic<bool> write_failed{false};  // the first failure is logged, later ones not
  // Longest time seen between a sample's capture and its arrival: how long
  // the stop waits for audio captured before it.
  std::atomic<uint64_t> max_lag_ns{0};
  std::atomic<bool> stream_failed{false};  // the device went away: nothing more will come

  // Appends under the held `mutex`; the count advances even when the write fails.
  // Silence appended here counts as trailing fill until real audio follows.
  void append_locked(std::span<const float> samples);
  void append_silence_locked(uint64_t count);
  void note_failure(const std::string& error);
};

// The data callback: drops buffers outside recording, fills a short gap in
// front of the buffer, appends it. `now_ns` is the capture instant just after
// the buffer's last sample; what was captured before the start, within a
// pause or after the stop is dropped. Audio captured before the stop that
// arrives after it is still placed, until the track is finalised.
void on_track_buffer(RecordingCells& cells, TrackFile& track, std::span<const float> samples, uint64_t now_ns);

// Which input device the microphone id names: "audio_in_{n}" by its place in
// the list, otherwise the first device whose name equals the id, else the first
// whose name occurs within it. "default_mic" or no match: nothing (use the default).
struct MicChoice {
  std::optional<platform::AudioDevice> device;
  bool fell_back = false;  // print the fallback line
};
MicChoice resolve_mic(platform::AudioSystem& system, const std::string& mic_device_id);

// The thread body; marks the track finished in `cells` when it ends.
void run_track(std::shared_ptr<platform::AudioSystem> system, std::shared_ptr<RecordingCells> cells,
               TrackRequest request);

}  // namespace tavlet::audio
