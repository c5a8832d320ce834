#include "audio/audio_recorder.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "audio/track_thread.h"
#include "base/log.h"

namespace tavlet::audio {

AudioRecorder::AudioRecorder() : AudioRecorder(platform::make_audio_system()) {}

AudioRecorder::AudioRecorder(std::shared_ptr<platform::AudioSystem> system)
    : system_(std::move(system)), cells_(std::make_shared<RecordingCells>()) {}

std::shared_ptr<RecordingCells> AudioRecorder::cells() const {
  std::lock_guard lock(mutex_);
  return cells_;
}

Status AudioRecorder::start(const std::optional<std::string>& mic_device_id, bool system_audio,
                            const std::string& session_dir) {
  auto fresh = std::make_shared<RecordingCells>();
  std::shared_ptr<RecordingCells> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(cells_, fresh);
  }
  // An earlier recording still in standby ends and closes its own files.
  previous->is_cancelled = true;

  std::error_code ignored;
  std::filesystem::create_directories(session_dir, ignored);

  std::vector<TrackRequest> requests;
  if (mic_device_id) requests.push_back({TrackKind::Microphone, session_dir + "/mic_track.wav", *mic_device_id});
  if (system_audio) requests.push_back({TrackKind::SystemAudio, session_dir + "/system_audio_track.wav", {}});
  for (TrackRequest& request : requests) {
    fresh->track_started();
    try {
      std::thread(run_track, system_, fresh, std::move(request)).detach();
    } catch (const std::system_error& error) {
      Logger{"AudioRecorder"}.error("Cannot start the recorder thread: {}", error.what());
      fresh->track_finished();
    }
  }
  return ok();
}

void AudioRecorder::begin_recording(uint64_t start_time_ns) {
  auto c = cells();
  c->start_time_ns = start_time_ns;
  c->is_recording = true;
}

void AudioRecorder::pause(uint64_t now_ns) {
  auto c = cells();
  if (!c->is_paused.exchange(true)) c->pause_started_ns = now_ns;
}

namespace {
// Adds an open pause to the paused time before the flag clears, so no thread
// sees the flag clear without the pause counted.
void end_pause(RecordingCells& c, uint64_t now_ns) {
  if (!c.is_paused.load()) return;
  const uint64_t started = c.pause_started_ns.exchange(0);
  if (started != 0 && now_ns > started) c.total_paused_ns += now_ns - started;
  c.is_paused = false;
}
}  // namespace

void AudioRecorder::resume(uint64_t now_ns) { end_pause(*cells(), now_ns); }

void AudioRecorder::stop(uint64_t now_ns) {
  auto c = cells();
  c->stop_time_ns = now_ns;
  end_pause(*c, now_ns);
  c->is_recording = false;
  c->is_cancelled = true;
}

bool AudioRecorder::wait_until_done(std::chrono::milliseconds timeout) const {
  return cells()->wait_tracks_done(timeout);
}

bool AudioRecorder::is_recording() const { return cells()->is_recording.load(); }

bool AudioRecorder::is_paused() const { return cells()->is_paused.load(); }

}  // namespace tavlet::audio
