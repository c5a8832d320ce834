/*
 * read() only records what is wanted and when, and takes the peaks; the worker in run() does all
 * opening and closing of streams, dropping the mutex while it talks to the sound server so read()
 * never waits on it. Each Meter's stream callback raises an atomic peak, and read() resets it to 0
 * by exchange, so a level covers exactly the span between two reads. The streams are published
 * together with opened_, the choice they were opened for, and read() checks it before taking
 * peaks.
 */
#include "audio/level_monitor.h"

#include <algorithm>
#include <cmath>

#include "audio/track_thread.h"
#include "base/log.h"
#include "platform/thread_name.h"

namespace tavlet::audio {
namespace {

const Logger kLog{"AudioRecorder"};
// A level needs no fidelity: the server resamples for the meter. The channels
// stay apart (a downmix would halve a sound on one side); the peak is their highest.
constexpr uint32_t kMeterRateHz = 16000;
constexpr uint32_t kMaxMeterChannels = 2;

platform::AudioFormat meter_format(const platform::AudioDevice& device) {
  // Example: a mono device is metered in mono and a six-channel device in stereo, both at 16 kHz.
  return {std::clamp<uint32_t>(device.channels, 1, kMaxMeterChannels), kMeterRateHz};
}
// How often the worker looks whether the page still asks.
constexpr auto kWorkerTick = std::chrono::milliseconds(250);

}  // namespace

struct AudioLevelMonitor::Meter {
  std::atomic<float> peak{0.0f};
  std::unique_ptr<platform::AudioInputStream> stream;

  void take(std::span<const float> samples) {
    float high = 0.0f;
    for (const float s : samples) high = std::max(high, std::fabs(s));
    // An infinite sample is discarded rather than pinning the meter at infinity until the next
    // read.
    if (!std::isfinite(high)) return;
    float now = peak.load(std::memory_order_relaxed);
    // The loop keeps the maximum when callbacks race: it stops once the stored peak is already at
    // least as high, or once the swap succeeds.
    while (high > now && !peak.compare_exchange_weak(now, high, std::memory_order_relaxed)) {
    }
  }
};

AudioLevelMonitor::AudioLevelMonitor(std::shared_ptr<platform::AudioSystem> system, std::chrono::milliseconds idle)
    : system_(std::move(system)), idle_(idle), worker_([this] { run(); }) {}

AudioLevelMonitor::~AudioLevelMonitor() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

AudioLevels AudioLevelMonitor::read(const LevelSources& wanted) {
  AudioLevels levels;
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    // Even an unchanged choice wakes the worker on the first read after an idle close, because
    // reading_ was cleared then.
    changed = !(wanted == wanted_) || !reading_;
    wanted_ = wanted;
    last_read_ = std::chrono::steady_clock::now();
    reading_ = true;
    // Streams opened for another choice say nothing about this one.
    if (opened_ && *opened_ == wanted) {
      // The exchange resets the peak, so the next read reports only what arrived after this one.
      if (mic_) levels.mic = mic_->peak.exchange(0.0f);
      if (system_meter_) levels.system = system_meter_->peak.exchange(0.0f);
    }
  }
  if (changed) changed_.notify_all();
  return levels;
}

bool AudioLevelMonitor::measuring() const { return measuring_.load(); }

std::unique_ptr<AudioLevelMonitor::Meter> AudioLevelMonitor::open_meter(platform::AudioSystem& system,
                                                                        const platform::AudioDevice& device) {
  auto meter = std::make_unique<Meter>();
  // The callback holds a raw pointer; stream is declared after peak in Meter, so it is destroyed
  // before the peak it writes.
  Meter* raw = meter.get();
  auto stream = system.open_input_stream(
      device, meter_format(device), [raw](std::span<const float> samples, uint64_t) { raw->take(samples); },
      [](const std::string& message) { kLog.info("Level meter stream ended: {}", message); });
  // A stream that opens but will not start is discarded like one that fails to open; either gives
  // null.
  if (!stream || !(*stream)->start()) return nullptr;
  meter->stream = std::move(*stream);
  return meter;
}

std::unique_ptr<AudioLevelMonitor::Meter> AudioLevelMonitor::open_mic(platform::AudioSystem& system,
                                                                      const std::string& id) {
  // The microphone the recording would take: the named one, else the default.
  MicChoice choice = resolve_mic(system, id);
  std::optional<platform::AudioDevice> device = std::move(choice.device);
  if (!device) {
    auto fallback = system.default_input();
    // A failed or empty default lookup leaves no device, and so no meter.
    if (fallback && *fallback) device = std::move(**fallback);
  }
  if (!device) return nullptr;
  return open_meter(system, *device);
}

std::unique_ptr<AudioLevelMonitor::Meter> AudioLevelMonitor::open_loopback(platform::AudioSystem& system) {
  auto device = system.default_output_loopback();
  if (!device || !*device) return nullptr;
  return open_meter(system, **device);
}

void AudioLevelMonitor::run() {
  platform::set_current_thread_name("tavlet-levels");
  std::unique_lock lock(mutex_);
  std::optional<LevelSources>& opened = opened_;
  while (!quit_) {
    // A read within the last idle span keeps the streams; otherwise they are closed below.
    const bool asked = reading_ && std::chrono::steady_clock::now() - last_read_ < idle_;
    if (!asked) {
      if (opened) {
        // Nobody looks: the streams close and the worker sleeps until asked again.
        auto mic = std::move(mic_);
        auto loopback = std::move(system_meter_);
        opened.reset();
        reading_ = false;
        measuring_ = false;
        // Streams are destroyed with the mutex released, so read() is not held up while the sound
        // server closes them.
        lock.unlock();
        mic.reset();
        loopback.reset();
        lock.lock();
        continue;
      }
      // Sleeps until a read sets reading_ again or the destructor sets quit_.
      changed_.wait(lock, [&] { return quit_ || reading_; });
      continue;
    }
    if (!opened || !(*opened == wanted_)) {
      // The copy gives the unlocked opening below a stable choice; if a read changes wanted_
      // meanwhile, the next pass sees opened differ and reopens.
      const LevelSources wanted = wanted_;
      auto old_mic = std::move(mic_);
      auto old_loopback = std::move(system_meter_);
      opened.reset();
      lock.unlock();
      old_mic.reset();
      old_loopback.reset();
      // Created lazily on the worker, the only thread that touches system_.
      if (!system_) system_ = platform::make_audio_system();
      std::shared_ptr<Meter> mic = wanted.mic_device_id ? open_mic(*system_, *wanted.mic_device_id) : nullptr;
      std::shared_ptr<Meter> loopback = wanted.system_audio ? open_loopback(*system_) : nullptr;
      lock.lock();
      mic_ = std::move(mic);
      system_meter_ = std::move(loopback);
      opened = wanted;
      // True when at least one of the wanted meters opened; a wanted source that failed stays
      // null, and read() reports nothing for it.
      measuring_ = mic_ != nullptr || system_meter_ != nullptr;
      continue;
    }
    // Wakes at least every 250 ms to recheck the idle deadline, and sooner on quit or when the
    // wanted choice changes.
    changed_.wait_for(lock, kWorkerTick, [&] { return quit_ || !(*opened == wanted_); });
  }
  // On quit the meters are moved out and released when this function returns, after the unlock, so
  // no stream closes under the mutex.
  auto mic = std::move(mic_);
  auto loopback = std::move(system_meter_);
  lock.unlock();
}

}  // namespace tavlet::audio
