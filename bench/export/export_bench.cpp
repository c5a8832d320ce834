// Offline export speed against the bare pipe: the same decoder piped straight
// into the same encoder with nothing composed. Both run in the same process
// on the same synthetic session (TAVLET_BENCH_SECONDS, default 60 s of
// 1080p30 with padding, a rounded card, a shadow, five zoom keyframes, a
// cursor path and fifty clicks). Run it pinned with `taskset -c 0,1` for the
// two-core figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "encoder/export_encoder_command.h"
#include "encoder/export_pipeline.h"
#include "encoder/offline_export.h"
#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace tavlet;
using namespace tavlet::encoder;

int bench_seconds() {
  const char* env = std::getenv("TAVLET_BENCH_SECONDS");
  int v = 60;
  if (env) std::from_chars(env, env + std::strlen(env), v);
  return std::max(v, 1);
}

const fs::path& session_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "tavlet_export_bench";
    fs::create_directories(d);
    const int secs = bench_seconds();
    const fs::path video = d / fmt::format("raw_screen.mp4");
    const fs::path marker = d / fmt::format("made_{}s", secs);
    if (!fs::exists(marker)) {
      platform::SpawnOptions o{.program = "ffmpeg",
                               .args = {"-y", "-v", "error", "-f", "lavfi", "-i",
                                        fmt::format("testsrc2=s=1920x1080:r=30:d={}", secs), "-f",
                                        "lavfi", "-i", fmt::format("sine=f=440:d={}", secs),
                                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                        "yuv420p", "-c:a", "aac", "-shortest", video.string()}};
      auto r = platform::run_to_completion(o, std::chrono::minutes(10));
      if (!r || !r->status.success()) std::abort();
      std::ofstream(marker) << "";
    }
    return d;
  }();
  return dir;
}

OfflineExportConfig bench_config(const fs::path& out) {
  const int secs = bench_seconds();
  OfflineExportConfig c;
  c.session_dir = session_dir().string();
  c.output_path = out.string();
  c.resolution = "1080p";
  c.fps = 30;
  c.in_time_ms = 0;
  c.out_time_ms = uint64_t(secs) * 1000;
  c.enhance_audio = false;
  c.padding = 48;
  c.border_radius = 24;
  c.shadow_blur = 40;
  std::vector<ZoomKeyframe> zooms;
  for (int i = 0; i < 5; ++i) {
    const double start = secs * 1000.0 * i / 5.0;
    zooms.push_back({start, start + secs * 1000.0 / 10.0, 0.3f + 0.1f * i, 0.4f, 1.8f});
  }
  c.zoom_keyframes = zooms;
  std::vector<MouseSample> path;
  for (int ms = 0; ms < secs * 1000; ms += 33) {
    const float t = float(ms) / (secs * 1000.0f);
    path.push_back({double(ms), 0.1f + 0.8f * t, 0.5f + 0.3f * std::sin(t * 20.0f), false, {}});
  }
  for (int i = 0; i < 50; ++i) {
    const double ms = secs * 1000.0 * (i + 0.5) / 50.0;
    path.push_back({ms, 0.5f, 0.5f, true, std::string("left")});
  }
  std::sort(path.begin(), path.end(), [](auto& a, auto& b) { return a.timestamp_ms < b.timestamp_ms; });
  c.mouse_samples = path;
  return c;
}

const ExportTools kTools{"ffmpeg", "ffprobe", "libx264"};

void BM_OfflineExport(benchmark::State& state) {
  const fs::path out = session_dir() / "bench_out.mp4";
  for (auto _ : state) {
    auto got = start_offline_export(bench_config(out), {kTools, {}});
    if (!got) state.SkipWithError(got.error().c_str());
  }
  state.counters["fps"] = benchmark::Counter(bench_seconds() * 30.0 * state.iterations(),
                                             benchmark::Counter::kIsRate);
}

// The same decoder and encoder as the export, each frame passed on unchanged
// (one copy) instead of composed.
void BM_BarePipe(benchmark::State& state) {
  const fs::path out = session_dir() / "bench_bare.mp4";
  auto c = bench_config(out);
  const FrameSize size{1920, 1080};
  EncoderCommandInputs enc;
  c.enhance_audio = false;
  enc.config = &c;
  enc.work = size;
  enc.output = size;
  enc.audio.tracks = {(session_dir() / "raw_screen.mp4").string()};
  enc.output_file = out.string();
  const auto dec_args = build_decoder_args((session_dir() / "raw_screen.mp4").string(), 0,
                                           c.out_time_ms, std::nullopt, 30, size);
  const auto enc_args = build_encoder_command(enc, std::nullopt);
  for (auto _ : state) {
    PipelineInputs p;
    p.ffmpeg_path = "ffmpeg";
    p.decoder_args = dec_args;
    p.encoder_args = enc_args;
    p.source = size;
    p.work = size;
    p.compose = [](double, std::span<const uint8_t> s, std::span<uint8_t> w) {
      std::copy(s.begin(), s.end(), w.begin());
    };
    auto r = run_frame_pipeline(p);
    if (!r || !r->encoder_status.success()) state.SkipWithError("bare pipe failed");
  }
  state.counters["fps"] = benchmark::Counter(bench_seconds() * 30.0 * state.iterations(),
                                             benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BarePipe)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OfflineExport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
