// compose_frame at export sizes, zoom 1 and 2, on one thread and on all
// threads, and the export's own yuv420p-to-yuv420p composition. Each run also reports its time per frame as a multiple of copying
// one frame with memcpy ("x_memcpy"), measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <tbb/task_arena.h>

#include "compositor/compositor.h"
#include "compositor/motion_clock.h"
#include "compositor/yuv_compose.h"
#include "compositor/yuv_frames.h"

namespace tavlet::compositor {
namespace {

using Clock = std::chrono::steady_clock;

// Each 4-byte pixel gets one 32-bit draw from a generator seeded with 42, so every call with the
// same size yields the same bytes, alpha included, and the byte order follows the host's
// endianness.
std::vector<uint8_t> noise_frame(uint32_t w, uint32_t h) {
  std::vector<uint8_t> frame(size_t{w} * h * 4);
  std::mt19937 rng(42);
  for (size_t i = 0; i < frame.size(); i += 4) {
    const uint32_t v = rng();
    std::memcpy(&frame[i], &v, 4);
  }
  return frame;
}

// Best time of copying one frame, the floor under any composition.
double memcpy_seconds(size_t bytes) {
  // Keyed by byte count and static, so each size is measured once per program run, and every
  // benchmark asking for that size shares the figure.
  static std::map<size_t, double> cache;
  if (auto it = cache.find(bytes); it != cache.end()) return it->second;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  // Starting at 1e9 s means the first copy always replaces it; keeping the minimum of 30 copies
  // picks the least disturbed one.
  double best = 1e9;
  for (int i = 0; i < 30; ++i) {
    const auto t0 = Clock::now();
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return cache[bytes] = best;
}

// The export's look: the default card, a gradient background, the cursor
// moving every 33 ms with a click a second, a key combination in the pill.
Compositor export_like(uint32_t w, uint32_t h, float zoom) {
  CompositorSettings s = default_compositor_settings();
  s.bg_type = "gradient";
  // The single keyframe spans 0 to 1e9 ms, covering every time the benchmarks reach; at zoom 1
  // none is set.
  if (zoom != 1) s.keyframes = {{0, 1e9, zoom, true, 0.5, 0.5}};
  // 2000 events 33 ms apart span 66 s; x sweeps from 0.3 towards 0.7 every 60 events (about 2 s),
  // e.g. i = 45 gives 0.3 + 0.4 * 45 / 60 = 0.6, and every 30th event (about every 990 ms) is a
  // press.
  for (int i = 0; i < 2000; ++i) {
    MotionEvent e;
    e.t = i * 33.0;
    e.positioned = true;
    e.x = 0.3 + 0.4 * (i % 60) / 60.0;
    e.y = 0.5;
    if (i % 30 == 0) e.click = MotionEvent::Click::Press;
    s.events.push_back(e);
  }
  // One key event per second, at 10, 1010, ... 59010 ms, appended after the cursor events.
  for (int i = 0; i < 60; ++i) {
    MotionEvent k;
    k.t = i * 1000.0 + 10;
    k.key = true;
    k.shortcut = "Ctrl + Shift + S";
    s.events.push_back(k);
  }
  return make_compositor(w, h, w, h, std::move(s));
}

MotionClock export_clock(const Compositor& c) { return MotionClock(motion_scene(c, 1e12), 0, {}); }

// Starting at 30 s gives the cursor, clicks and keys a history at the first frame; each iteration
// steps 33.3 ms, so the motion events run out after about 1080 iterations.
void BM_ComposeFrame(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0));
  const auto h = static_cast<uint32_t>(state.range(1));
  const float zoom = static_cast<float>(state.range(2));
  const bool one_thread = state.range(3) == 1;
  const Compositor c = export_like(w, h, zoom);
  MotionClock clock = export_clock(c);
  const std::vector<uint8_t> source = noise_frame(w, h);
  std::vector<uint8_t> out(source.size());
  // An arena of one thread, or TBB's automatic size, bounds any parallel work compose_frame
  // starts, since it runs inside arena.execute.
  tbb::task_arena arena(one_thread ? 1 : tbb::task_arena::automatic);
  double t_ms = 30000;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    const FrameState frame{&clock.at(t_ms), {}};
    arena.execute([&] { compose_frame(c, frame, source, out); });
    benchmark::DoNotOptimize(out.data());
    t_ms += 33.3;
  }
  // Timed around the whole loop, so the loop's own overhead is included; e.g. 6 ms per frame
  // against a 1.5 ms copy gives x_memcpy 4.
  const double per_frame = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
  // One item per iteration, so the reported items per second are frames per second.
  state.SetItemsProcessed(state.iterations());  // frames per second
  state.counters["x_memcpy"] = per_frame / memcpy_seconds(out.size());
  state.SetLabel(one_thread ? "1 thread" : "all threads");
}

// Each size runs zoom 1 and 2, one thread and all threads: four runs per size, eight in all; real
// time is used because the work spreads over several threads.
BENCHMARK(BM_ComposeFrame)
    ->ArgNames({"w", "h", "zoom", "one_thread"})
    ->ArgsProduct({{1920}, {1080}, {1, 2}, {1, 0}})
    ->ArgsProduct({{3840}, {2160}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The conversions around every composed frame of an export: the decoded
// yuv420p frame to BGRA before composing, the composed frame back after.
void BM_YuvConversions(benchmark::State& state) {
  // One iteration is a round trip, BGRA to yuv420p and back, and the ratio is against copying the
  // BGRA frame.
  const FrameSize size{static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))};
  const bool one_thread = state.range(2) == 1;
  const std::vector<uint8_t> source = noise_frame(size.width, size.height);
  std::vector<uint8_t> yuv(yuv420_frame_bytes(size)), bgra(source.size());
  tbb::task_arena arena(one_thread ? 1 : tbb::task_arena::automatic);
  const auto t0 = Clock::now();
  for (auto _ : state) {
    arena.execute([&] {
      bgra_to_yuv420(source, size, yuv);
      yuv420_to_bgra(yuv, size, bgra);
    });
    benchmark::DoNotOptimize(bgra.data());
  }
  const double per_frame = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["x_memcpy"] = per_frame / memcpy_seconds(source.size());
  state.SetLabel(one_thread ? "1 thread" : "all threads");
}
BENCHMARK(BM_YuvConversions)
    ->ArgNames({"w", "h", "one_thread"})
    ->ArgsProduct({{1920}, {1080}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the export does per frame: yuv420p in, yuv420p out, composed in the
// planes themselves.
void BM_ComposeYuvFrame(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0));
  const auto h = static_cast<uint32_t>(state.range(1));
  // Unlike the other benchmarks, range 2 is the zoom here and range 3 the thread choice.
  const bool one_thread = state.range(3) == 1;
  auto c = std::make_shared<const Compositor>(export_like(w, h, static_cast<float>(state.range(2))));
  MotionClock clock = export_clock(*c);
  YuvFrameComposer composer(c);
  std::vector<uint8_t> source(yuv420_frame_bytes({w, h})), out(source.size());
  const std::vector<uint8_t> bgra = noise_frame(w, h);
  // The yuv420p source carries the same noise as the BGRA benchmarks, converted once before the
  // loop.
  bgra_to_yuv420(bgra, {w, h}, source);
  tbb::task_arena arena(one_thread ? 1 : tbb::task_arena::automatic);
  double t_ms = 30000;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    const FrameState frame{&clock.at(t_ms), {}};
    arena.execute([&] { composer.compose(frame, source, out); });
    benchmark::DoNotOptimize(out.data());
    t_ms += 33.3;
  }
  const double per_frame = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  // Divided by the BGRA frame's copy, not the smaller yuv420p one, so the ratio compares directly
  // with BM_ComposeFrame's.
  state.counters["x_memcpy"] = per_frame / memcpy_seconds(bgra.size());
  state.SetLabel(one_thread ? "1 thread" : "all threads");
}
BENCHMARK(BM_ComposeYuvFrame)
    ->ArgNames({"w", "h", "zoom", "one_thread"})
    ->ArgsProduct({{1920}, {1080}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Google Benchmark's own timing of the copy that memcpy_seconds measures by hand, on CPU time
// since UseRealTime is not set.
void BM_MemcpyFrame(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlet::compositor
