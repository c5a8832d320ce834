#include "audio/track_thread.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "base/log.h"
#include "platform/clock.h"
#include "tools/app_log.h"

namespace tavlet::audio {
namespace {

const Logger kLog{"AudioRecorder"};
constexpr auto kStandbyPoll = std::chrono::milliseconds(1);
constexpr auto kPassInterval = std::chrono::milliseconds(50);
// How often the file's header is brought up to date while recording: what a
// killed recording may lose at most.
constexpr uint64_t kHeaderRefreshNs = 1'000'000'000;
// Loopback of surround output is downmixed to stereo: smaller files (a 7.1
// track would pass the 4 GiB WAV limit after about 46 minutes) and what the
// mix needs anyway.
constexpr uint32_t kMaxLoopbackChannels = 2;
// Waiting at the stop for audio a source still holds back.
constexpr uint64_t kLateMarginNs = 300'000'000;
constexpr uint64_t kMaxLateWaitNs = 4'000'000'000;
constexpr auto kLatePoll = std::chrono::milliseconds(5);

struct Messages {
  const char* not_found;
  const char* config_error;
  const char* create_failed;
  const char* build_failed;
  const char* stream_error;
  const char* ready;
  const char* active;
  const char* saved;
  const char* lost;  // shown to the user when the source goes away during the take
};

constexpr Messages kMicMessages{
    "No default/selected mic input device found.",
    "Mic config error: {}",
    "Failed to create mic wav file: {}",
    "Mic build stream error: {}",
    "Mic stream error: {}",
    "Mic stream warm & ready. Waiting for start signal...",
    "Mic recording active (QPC synchronized) -> {}",
    "Mic stream saved & finalized with exact QPC duration matching.",
    "The microphone stopped delivering sound during the recording: its track keeps what was recorded until then "
    "and is silent after it. Check the device, then record again if you need the rest.",
};
constexpr Messages kSystemMessages{
    "No default system output device found for loopback.",
    "System audio config error: {}",
    "Failed to create system audio wav file: {}",
    "System audio build stream error: {}",
    "System audio stream error: {}",
    "System audio loopback warm & ready. Waiting for start signal...",
    "System audio recording active (QPC synchronized) -> {}",
    "System audio loopback stream saved & finalized with exact QPC duration matching.",
    "The system audio stopped delivering sound during the recording: its track keeps what was recorded until then "
    "and is silent after it. Check the output device, then record again if you need the rest.",
};

std::optional<size_t> parse_device_index(const std::string& id) {
  constexpr std::string_view kPrefix = "audio_in_";
  if (!id.starts_with(kPrefix) || id.size() == kPrefix.size()) return std::nullopt;
  size_t index = 0;
  const char* first = id.data() + kPrefix.size();
  const char* last = id.data() + id.size();
  const auto [end, error] = std::from_chars(first, last, index);
  if (error != std::errc() || end != last) return std::nullopt;
  return index;
}

// Device and its format for the track; nothing (after the message) to give up.
struct OpenedDevice {
  platform::AudioDevice device;
  platform::AudioFormat format;
};

std::optional<OpenedDevice> choose_device(platform::AudioSystem& system, const TrackRequest& request,
                                          const Messages& messages) {
  std::optional<platform::AudioDevice> device;
  if (request.kind == TrackKind::Microphone) {
    MicChoice choice = resolve_mic(system, request.mic_device_id);
    if (choice.device) {
      kLog.info("Resolved selected input device: {}", request.mic_device_id);
      device = std::move(choice.device);
    } else {
      if (choice.fell_back) kLog.info("Selected device '{}' not found, falling back to default.", request.mic_device_id);
      auto fallback = system.default_input();
      if (fallback) device = std::move(*fallback);
    }
  } else {
    auto loopback = system.default_output_loopback();
    if (loopback) device = std::move(*loopback);
  }
  if (!device) {
    kLog.info("{}", messages.not_found);
    return std::nullopt;
  }
  platform::AudioFormat format{device->channels, device->sample_rate_hz};
  if (format.channels == 0 || format.sample_rate_hz == 0) {
    kLog.info(fmt::runtime(messages.config_error),
              fmt::format("no valid format ({} channels at {} Hz)", format.channels, format.sample_rate_hz));
    return std::nullopt;
  }
  if (request.kind == TrackKind::SystemAudio) format.channels = std::min(format.channels, kMaxLoopbackChannels);
  return OpenedDevice{std::move(*device), format};
}

// Standby: true once the recording started, false when it was called off first.
bool wait_for_start(const RecordingCells& cells) {
  for (;;) {
    if (cells.is_recording.load()) return true;
    // Called off: a recording that began and stopped within one poll still
    // gets its file topped up to the clock.
    if (cells.is_cancelled.load()) return cells.start_time_ns.load() != 0;
    std::this_thread::sleep_for(kStandbyPoll);
  }
}

void run_passes(const RecordingCells& cells, TrackFile& track) {
  uint64_t header_refreshed_ns = platform::qpc_now_ns();
  while (cells.is_recording.load() && !cells.is_cancelled.load()) {
    if (const uint64_t now = platform::qpc_now_ns(); now - header_refreshed_ns >= kHeaderRefreshNs) {
      header_refreshed_ns = now;
      std::lock_guard lock(track.mutex);
      if (track.writer) {
        if (auto status = track.writer->refresh_header(); !status) track.note_failure(status.error());
      }
    }
    if (!cells.is_paused.load()) {
      const Elapsed elapsed = recorded_ns(platform::qpc_now_ns(), cells.start_time_ns.load(),
                                          cells.total_paused_ns.load());
      if (elapsed.valid) {
        const uint64_t expected = samples_for_ns(elapsed.ns, track.samples_per_second);
        std::lock_guard lock(track.mutex);
        const uint64_t fill = pass_fill(expected, track.samples_written.load(), track.limits, track.channels);
        if (fill > 0 && track.writer) track.append_silence_locked(fill);
      }
    }
    std::this_thread::sleep_for(kPassInterval);
  }
}

// A source that delivers in large blocks still holds audio captured before
// the stop: wait for it as long as the source has been late before (plus a
// margin, within a bound), or until the stream fails.
void await_late_audio(const RecordingCells& cells, TrackFile& track) {
  const uint64_t start_ns = cells.start_time_ns.load();
  const uint64_t end_ns = cells.capture_end_ns.load();
  if (start_ns == 0 || end_ns <= start_ns) return;
  const Elapsed elapsed = recorded_ns(end_ns, start_ns, cells.paused_before_end_ns.load());
  if (!elapsed.valid) return;
  const uint64_t due = whole_frames(samples_for_ns(elapsed.ns, track.samples_per_second), track.channels);
  const uint64_t wait_ns = std::min(track.max_lag_ns.load() + kLateMarginNs, kMaxLateWaitNs);
  const uint64_t deadline_ns = std::max(platform::qpc_now_ns(), end_ns) + wait_ns;
  while (!track.stream_failed.load() && platform::qpc_now_ns() < deadline_ns) {
    {
      std::lock_guard lock(track.mutex);
      // One frame short counts as there: rounding of the capture instants.
      if (track.samples_written.load() - track.trailing_fill + track.channels >= due) return;
    }
    std::this_thread::sleep_for(kLatePoll);
  }
}

void finish_file(const RecordingCells& cells, TrackFile& track, bool recorded) {
  if (recorded) await_late_audio(cells, track);
  std::lock_guard lock(track.mutex);
  std::optional<WavWriter> writer = std::move(track.writer);
  track.writer.reset();
  if (!writer) return;
  if (recorded) {
    const uint64_t top_up = stop_top_up(cells.stop_time_ns.load(), platform::qpc_now_ns(), cells.start_time_ns.load(),
                                        cells.total_paused_ns.load(), track.samples_per_second,
                                        track.samples_written.load(), track.limits, track.channels);
    if (top_up > 0) {
      if (auto status = writer->append_silence(top_up); !status) track.note_failure(status.error());
      track.samples_written += top_up;
    }
  }
  if (auto status = writer->finalize(); !status) track.note_failure(status.error());
}

}  // namespace

void TrackFile::append_locked(std::span<const float> samples) {
  if (auto status = writer->append(samples); !status) note_failure(status.error());
  samples_written += samples.size();
  trailing_fill = 0;
}

void TrackFile::append_silence_locked(uint64_t count) {
  if (auto status = writer->append_silence(count); !status) note_failure(status.error());
  samples_written += count;
  trailing_fill += count;
}

void TrackFile::note_failure(const std::string& error) {
  if (write_failed.exchange(true)) return;
  const std::string line = fmt::format("Audio {} track write failed: {}", label, error);
  kLog.error("{}", line);
  tools::app_log(line);
}

namespace {

// Places a buffer whose last sample was captured just before `end_ns`, on the
// recording's time less `paused_ns`. Under the held mutex.
void place_locked(const RecordingCells& cells, TrackFile& track, std::span<const float> samples, uint64_t end_ns,
                  uint64_t paused_ns) {
  if (samples.empty()) return;
  const Elapsed elapsed = recorded_ns(end_ns, cells.start_time_ns.load(), paused_ns);
  // Captured entirely before the start (or the resume): none of it belongs.
  if (!elapsed.valid) return;
  const uint64_t expected = samples_for_ns(elapsed.ns, track.samples_per_second);
  BufferPlacement placement = place_buffer(expected, samples.size(), track.samples_written.load(),
                                           track.trailing_fill, track.channels);
  if (placement.gap > 0) track.append_silence_locked(placement.gap);
  // Audio that arrives after a pass already covered its time with silence
  // goes where it belongs, over that silence; what lies under audio already
  // written or before the start is dropped.
  if (placement.retract > 0) {
    if (auto status = track.writer->retract(placement.retract); !status) {
      track.note_failure(status.error());
      placement.drop = samples.size();  // the file's end is unknown: keep the track as it is
    } else {
      track.samples_written -= placement.retract;
      track.trailing_fill -= placement.retract;
    }
  }
  samples = samples.subspan(std::min<size_t>(placement.drop, samples.size()));
  if (!samples.empty()) track.append_locked(samples);
}

}  // namespace

void on_track_buffer(RecordingCells& cells, TrackFile& track, std::span<const float> samples, uint64_t now_ns) {
  const uint64_t end_ns = cells.capture_end_ns.load();
  if (!cells.is_recording.load() && end_ns == 0) return;
  const uint64_t pause_start_ns = cells.last_pause_start_ns.load();
  const uint64_t pause_end_ns = cells.last_pause_end_ns.load();
  std::lock_guard lock(track.mutex);
  if (!track.writer || track.samples_per_second == 0) return;
  // Samples captured within `ns`, in whole frames, at most the buffer.
  const auto samples_in = [&](uint64_t ns) {
    return std::min<size_t>(samples.size(), whole_frames(samples_for_ns(ns, track.samples_per_second), track.channels));
  };
  if (end_ns != 0 && now_ns > end_ns) {
    // A source that delivers late hands over audio from both sides of the
    // stop at once: the part after it goes.
    samples = samples.first(samples.size() - samples_in(now_ns - end_ns));
    now_ns = end_ns;
  }
  if (pause_start_ns == 0) {
    place_locked(cells, track, samples, now_ns, cells.total_paused_ns.load());
    return;
  }
  // Around the latest pause: what was captured before it goes on the time
  // before it, what was captured within it goes, and what came after it
  // follows the resume.
  const uint64_t length_ns = samples.size() * 1'000'000'000ull / track.samples_per_second;
  const uint64_t first_ns = now_ns > length_ns ? now_ns - length_ns : 0;
  if (first_ns < pause_start_ns) {
    const size_t head = now_ns <= pause_start_ns ? samples.size() : samples_in(pause_start_ns - first_ns);
    place_locked(cells, track, samples.first(head), std::min(now_ns, pause_start_ns),
                 cells.paused_before_last_pause_ns.load());
  }
  if (pause_end_ns != 0 && now_ns > pause_end_ns) {
    const size_t tail = first_ns >= pause_end_ns ? samples.size() : samples_in(now_ns - pause_end_ns);
    place_locked(cells, track, samples.last(tail), now_ns, cells.total_paused_ns.load());
  }
}

MicChoice resolve_mic(platform::AudioSystem& system, const std::string& mic_device_id) {
  if (mic_device_id == "default_mic") return {};
  auto devices = system.input_devices();
  if (!devices) return {std::nullopt, true};
  if (const std::optional<size_t> index = parse_device_index(mic_device_id)) {
    if (*index < devices->size()) return {std::move((*devices)[*index]), false};
    return {std::nullopt, true};
  }
  // The page sends the name it showed. A name equal to the id wins over one
  // that merely occurs within it, wherever the two stand in the list.
  for (auto& device : *devices) {
    if (device.name && *device.name == mic_device_id) return {std::move(device), false};
  }
  for (auto& device : *devices) {
    if (device.name && mic_device_id.find(*device.name) != std::string::npos) return {std::move(device), false};
  }
  return {std::nullopt, true};
}

void run_track(std::shared_ptr<platform::AudioSystem> system, std::shared_ptr<RecordingCells> cells,
               TrackRequest request) {
  const Messages& messages = request.kind == TrackKind::Microphone ? kMicMessages : kSystemMessages;
  [&] {
    const std::optional<OpenedDevice> opened = choose_device(*system, request, messages);
    if (!opened) return;
    auto writer = WavWriter::create(request.path, opened->format.channels, opened->format.sample_rate_hz);
    if (!writer) {
      kLog.info(fmt::runtime(messages.create_failed), writer.error());
      return;
    }
    auto track = std::make_shared<TrackFile>();
    track->writer.emplace(std::move(*writer));
    track->channels = opened->format.channels;
    track->samples_per_second = uint64_t{opened->format.channels} * opened->format.sample_rate_hz;
    track->limits = fill_limits(request.kind, track->samples_per_second);
    track->label = request.kind == TrackKind::Microphone ? "mic" : "system audio";

    auto stream = system->open_input_stream(
        opened->device, opened->format,
        [cells, track](std::span<const float> samples, uint64_t first_sample_ns) {
          const uint64_t frames = track->channels == 0 ? 0 : samples.size() / track->channels;
          const uint64_t rate = track->samples_per_second / std::max<uint32_t>(track->channels, 1);
          const uint64_t length_ns = rate == 0 ? 0 : frames * 1'000'000'000ull / rate;
          const uint64_t now_ns = platform::qpc_now_ns();
          if (first_sample_ns < now_ns) {
            const uint64_t lag_ns = now_ns - first_sample_ns;
            if (lag_ns > track->max_lag_ns.load()) track->max_lag_ns = lag_ns;
          }
          // Never later than the arrival: a track does not run ahead of the clock.
          on_track_buffer(*cells, *track, samples, std::min(first_sample_ns + length_ns, now_ns));
        },
        [&messages, cells, track](const std::string& error) {
          // What was recorded stays; the track keeps time with silence to the stop.
          if (!track->stream_failed.exchange(true) && cells->is_recording.load()) cells->note_lost_source(messages.lost);
          const std::string line = fmt::format(fmt::runtime(messages.stream_error),
                                               error + "; the track keeps what was recorded and is silent to the stop");
          kLog.error("{}", line);
          tools::app_log(line);
        });
    if (!stream) {
      kLog.info(fmt::runtime(messages.build_failed), stream.error());
      finish_file(*cells, *track, false);  // header only
      return;
    }
    (void)(*stream)->start();
    kLog.info("{}", messages.ready);

    const bool started = wait_for_start(*cells);
    if (started) {
      kLog.info(fmt::runtime(messages.active), request.path);
      run_passes(*cells, *track);
    }
    finish_file(*cells, *track, started);
    if (started) kLog.info("{}", messages.saved);
    stream->reset();  // closes the stream and ends its capture thread
  }();
  cells->track_finished();
}

}  // namespace tavlet::audio
