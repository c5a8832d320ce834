#pragma once
// A hum with short 1 kHz beeps at chosen instants on the shared clock, played
// into a private server's sink through a low-latency stream (pacat, 20 ms),
// and the finder of the beeps' onsets in a recorded track. Test helper only.
#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/pulse_server.h"
#include "audio/wav_reader.h"
#include "platform/child_process.h"
#include "platform/clock.h"

namespace tavlet::testing_audio {

using namespace std::chrono_literals;
using audio::WavData;

inline constexpr uint32_t kRate = 48'000;
inline constexpr uint64_t kBeepNs = 40'000'000;
inline constexpr uint64_t kMs = 1'000'000;

// Writes its samples as their time comes (10 ms ahead), so what pacat plays
// lags the clock by its own latency only.
class BeepStimulus {
 public:
  BeepStimulus(const testing_pulse::PulseServer& server, std::vector<uint64_t> beeps_ns,
               const std::string& sink = "speakers")
      : beeps_ns_(std::move(beeps_ns)) {
    platform::SpawnOptions options;
    options.program = "pacat";
    options.args = {"--playback", "--device=" + sink, "--format=float32le", "--rate=48000", "--channels=2",
                    "--latency-msec=20"};
    options.stdin_mode = platform::StdioMode::Pipe;
    options.env_overrides = server.client_env();
    options.pipe_size_bytes = 4096;  // the pipe holds about 10 ms: no hidden backlog
    auto child = platform::ChildProcess::spawn(options);
    if (!child) {
      problem_ = child.error();
      return;
    }
    child_.emplace(std::move(*child));
    thread_ = std::thread([this] { run(); });
  }
  ~BeepStimulus() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (child_) {
      child_->close_stdin();
      child_->kill();
      child_->wait();
    }
  }
  const std::string& problem() const { return problem_; }
  // Whether the machine held the writer up so long that it skipped part of a
  // beep: what the track holds then says nothing of the recorder.
  bool skipped_a_beep() const { return skipped_a_beep_; }

 private:
  float sample_at(uint64_t t) const {
    const double secs = static_cast<double>(t) / 1e9;
    for (uint64_t b : beeps_ns_) {
      if (t >= b && t < b + kBeepNs) return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * secs));
    }
    return static_cast<float>(0.02 * std::sin(2 * std::numbers::pi * 200.0 * secs));
  }
  bool holds_a_beep(uint64_t t0, uint64_t from_frame, uint64_t to_frame) const {
    const uint64_t from = t0 + from_frame * 1'000'000'000 / kRate;
    const uint64_t to = t0 + to_frame * 1'000'000'000 / kRate;
    for (uint64_t b : beeps_ns_) {
      if (b < to && b + kBeepNs > from) return true;
    }
    return false;
  }
  void run() {
    const uint64_t t0 = platform::qpc_now_ns();
    uint64_t frames = 0;
    std::vector<float> chunk;
    while (!stop_) {
      const uint64_t due = (platform::qpc_now_ns() - t0 + 10 * kMs) * kRate / 1'000'000'000;
      // Held up (pacat still connecting, a stall): what is late is skipped, so
      // every sample is played at its time or not at all.
      if (due > frames + kRate / 50) {
        const uint64_t resume = due - kRate / 100;
        if (holds_a_beep(t0, frames, resume)) skipped_a_beep_ = true;
        frames = resume;
      }
      chunk.clear();
      for (; frames < due; ++frames) {
        const float v = sample_at(t0 + frames * 1'000'000'000 / kRate);
        chunk.push_back(v);
        chunk.push_back(v);
      }
      if (!chunk.empty() && !child_->write_stdin(std::as_bytes(std::span(chunk)))) return;
      std::this_thread::sleep_for(5ms);
    }
  }

  std::vector<uint64_t> beeps_ns_;
  std::string problem_;
  std::optional<platform::ChildProcess> child_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> skipped_a_beep_{false};
};

// Onsets: the first sample of each run above the hum, at least 200 ms apart.
inline std::vector<double> onset_secs(const WavData& wav) {
  std::vector<double> onsets;
  int64_t last = -1'000'000;
  for (size_t frame = 0; frame < wav.frame_count(); ++frame) {
    if (std::fabs(wav.samples[frame * wav.channels]) < 0.2f) continue;
    if (static_cast<int64_t>(frame) - last > static_cast<int64_t>(kRate / 5)) {
      onsets.push_back(static_cast<double>(frame) / kRate);
    }
    last = static_cast<int64_t>(frame);
  }
  return onsets;
}

}  // namespace tavlet::testing_audio
