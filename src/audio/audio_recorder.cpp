/*
 * Holds the current recording's cells behind a mutex and routes every command to them: start()
 * swaps in fresh cells and launches one detached run_track thread per requested track, while
 * begin, pause, resume, stop and the queries act on whatever cells are current at the call. Each
 * track thread gets its own shared_ptr to the cells it was started with, so a later start() cannot
 * free them under a track that is still finishing.
 */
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

// A copy of the pointer is returned, so the caller keeps these cells alive even if start()
// replaces them meanwhile.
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
  // A failure here is ignored, in keeping with start() always answering ok().
  std::filesystem::create_directories(session_dir, ignored);

  std::vector<TrackRequest> requests;
  if (mic_device_id) requests.push_back({TrackKind::Microphone, session_dir + "/mic_track.wav", *mic_device_id});
  if (system_audio) requests.push_back({TrackKind::SystemAudio, session_dir + "/system_audio_track.wav", {}});
  for (TrackRequest& request : requests) {
    // The track is counted before its thread is launched; if the launch throws, track_finished()
    // below balances the count so waiting does not hang on a track that never ran.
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

void AudioRecorder::begin_recording(uint64_t start_time_ns) { begin_cells(*cells(), start_time_ns); }

void AudioRecorder::pause(uint64_t now_ns) { pause_cells(*cells(), now_ns); }

void AudioRecorder::resume(uint64_t now_ns) { resume_cells(*cells(), now_ns); }

void AudioRecorder::stop(uint64_t now_ns) { stop_cells(*cells(), now_ns); }

std::vector<std::string> AudioRecorder::lost_source_notices() const { return cells()->lost_source_notices(); }

bool AudioRecorder::wait_until_done(std::chrono::milliseconds timeout) const {
  return cells()->wait_tracks_done(timeout);
}

bool AudioRecorder::is_recording() const { return cells()->is_recording.load(); }

bool AudioRecorder::is_paused() const { return cells()->is_paused.load(); }

}  // namespace tavlet::audio
