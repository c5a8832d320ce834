#pragma once
// The toolbar's level meter: the real peak level of the chosen microphone and
// of the system audio (the default output's loopback), measured only while
// the page keeps asking. The first request opens the streams (the microphone
// found as the recording finds it); after `idle` without a request they are
// closed again and the worker sleeps, so a still meter costs nothing.
//
// Threads: read() from any thread, never blocking on the sound server; the
// monitor's own worker opens and closes the streams; each stream's callback
// runs on its capture thread and only raises an atomic peak.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio_stream.h"

namespace tavlet::audio {

struct AudioLevels {
  // The highest absolute sample (0..1, full scale 1) since the last read;
  // nothing for a source that is not wanted or not open (yet, or no device).
  std::optional<float> mic;
  std::optional<float> system;
};

struct LevelSources {
  std::optional<std::string> mic_device_id;  // as the recording takes it; nothing: no microphone
  bool system_audio = false;
  bool operator==(const LevelSources&) const = default;
};

class AudioLevelMonitor {
 public:
  // `system` null: the platform's default sound server, made on first use.
  explicit AudioLevelMonitor(std::shared_ptr<platform::AudioSystem> system = nullptr,
                             std::chrono::milliseconds idle = std::chrono::seconds(3));
  ~AudioLevelMonitor();
  AudioLevelMonitor(const AudioLevelMonitor&) = delete;
  AudioLevelMonitor& operator=(const AudioLevelMonitor&) = delete;

  // The levels of `wanted` since the previous read; asks the worker to open
  // (or switch) the streams and keeps them open for another `idle`.
  AudioLevels read(const LevelSources& wanted);

  // Whether any stream is open now (for tests and logs).
  bool measuring() const;

 private:
  struct Meter;  // one open stream and its peak
  void run();
  // A started stream of `device` feeding a new meter; null when it cannot open.
  static std::unique_ptr<Meter> open_meter(platform::AudioSystem& system, const platform::AudioDevice& device);
  std::unique_ptr<Meter> open_mic(platform::AudioSystem& system, const std::string& id);
  std::unique_ptr<Meter> open_loopback(platform::AudioSystem& system);

  std::shared_ptr<platform::AudioSystem> system_;  // worker only (made there when null)
  const std::chrono::milliseconds idle_;

  mutable std::mutex mutex_;  // guards the members below it
  std::condition_variable changed_;
  LevelSources wanted_;
  std::chrono::steady_clock::time_point last_read_{};
  bool reading_ = false;  // a read arrived since the streams were last closed
  bool quit_ = false;
  std::optional<LevelSources> opened_;  // what the published streams measure
  std::shared_ptr<Meter> mic_;          // published by the worker; read() takes peaks from them
  std::shared_ptr<Meter> system_meter_;
  std::atomic<bool> measuring_{false};

  std::thread worker_;  // last: starts after every member above exists
};

}  // namespace tavlet::audio
