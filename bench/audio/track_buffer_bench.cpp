// The stream callback's cost per 10 ms buffer of 48 kHz stereo, against the
// bare WAV append it wraps (baseline in the same run). The callback runs on
// the sound server's capture thread, so it must stay a small multiple of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "audio/track_thread.h"

namespace tavlet::audio {
namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kRateHz = 48'000;
constexpr uint64_t kBufferNs = 10'000'000;

std::string bench_path(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".wav")).string();
}

void BM_WavAppendBaseline(benchmark::State& state) {
  const std::string path = bench_path("tavlet_bench_base_");
  auto writer = WavWriter::create(path, kChannels, kRateHz);
  const std::vector<float> buffer(kRateHz * kChannels / 100, 0.25f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(writer->append(buffer));
  }
  state.SetItemsProcessed(state.iterations() * buffer.size());
  writer->finalize();
  std::filesystem::remove(path);
}
BENCHMARK(BM_WavAppendBaseline)->Iterations(20000);  // about 200 s of audio

void BM_TrackCallback(benchmark::State& state) {
  const std::string path = bench_path("tavlet_bench_track_");
  RecordingCells cells;
  cells.is_recording = true;
  cells.start_time_ns = 1;
  TrackFile track;
  track.writer.emplace(std::move(*WavWriter::create(path, kChannels, kRateHz)));
  track.channels = kChannels;
  track.samples_per_second = uint64_t{kRateHz} * kChannels;
  track.limits = fill_limits(TrackKind::Microphone, track.samples_per_second);
  const std::vector<float> buffer(kRateHz * kChannels / 100, 0.25f);
  uint64_t now_ns = 1;
  for (auto _ : state) {
    now_ns += kBufferNs;  // buffers arrive on the clock: no fill, no trim
    on_track_buffer(cells, track, buffer, now_ns);
  }
  state.SetItemsProcessed(state.iterations() * buffer.size());
  track.writer->finalize();
  std::filesystem::remove(path);
}
BENCHMARK(BM_TrackCallback)->Iterations(20000);

}  // namespace
}  // namespace tavlet::audio
