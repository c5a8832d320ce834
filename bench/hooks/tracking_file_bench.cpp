// Writing and reading a long recording's tracking file (100,000 events). The
// write runs while stop_recording waits, so it must stay well under half a
// second. Baseline: nlohmann's generic dump and parse of the same document.
#include <chrono>

#include <benchmark/benchmark.h>

#include "hooks/tracking_file.h"

namespace tavlet::hooks {
namespace {

// Also reported as the "events" counter of every benchmark here.
constexpr size_t kEvents = 100'000;

// The event kind follows i % 10: 0 gives a click, 1 a key press, 2 a scroll, and 3 to 9 a mouse
// move, so seven in ten events are moves. Timestamps step by 10. For example, i = 2000 gives x =
// 80, y = 920, xr = 80/1920 ≈ 0.042, and a click.
std::vector<InputEvent> recording() {
  std::vector<InputEvent> events;
  events.reserve(kEvents);
  for (size_t i = 0; i < kEvents; ++i) {
    const auto x = static_cast<int32_t>(i % 1920);
    const auto y = static_cast<int32_t>(i % 1080);
    const float xr = static_cast<float>(x) / 1920.0f;
    const float yr = static_cast<float>(y) / 1080.0f;
    switch (i % 10) {
      case 0: events.push_back({i * 10, Click{"left", "press", x, y, xr, yr, true, 1.6f, "arrow"}}); break;
      case 1: events.push_back({i * 10, KeyPress{"A", "Ctrl + A", "down"}}); break;
      case 2: events.push_back({i * 10, Scroll{-120, x, y}}); break;
      default: events.push_back({i * 10, MouseMove{x, y, xr, yr, "arrow"}}); break;
    }
  }
  return events;
}

// Each iteration times ours and then the baseline, back to back. Only ours is passed to
// SetIterationTime, so the reported time is ours alone.
template <class Ours, class Baseline>
void compare(benchmark::State& state, Ours ours, Baseline baseline) {
  double ours_s = 0;
  double baseline_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    ours();
    const auto t1 = std::chrono::steady_clock::now();
    baseline();
    const auto t2 = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(elapsed);
    ours_s += elapsed;
    baseline_s += std::chrono::duration<double>(t2 - t1).count();
  }
  // Total over totals: 120 ms of ours against 300 ms of baseline gives 0.4, so below 1 means ours
  // is faster.
  state.counters["ratio_vs_nlohmann"] = ours_s / baseline_s;
  state.counters["events"] = static_cast<double>(kEvents);
}

void BM_WriteTrackingEvents(benchmark::State& state) {
  const auto events = recording();
  // The baseline document comes from parsing our own output, so both sides serialise the same
  // content. dump(2) indents by two spaces.
  const nlohmann::json document = nlohmann::json::parse(write_tracking_events(events));
  compare(
      state, [&] { benchmark::DoNotOptimize(write_tracking_events(events)); },
      [&] { benchmark::DoNotOptimize(document.dump(2)); });
}
// With UseManualTime, the figures come from SetIterationTime rather than from the loop's wall
// clock, and are shown in milliseconds.
BENCHMARK(BM_WriteTrackingEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadTrackingEvents(benchmark::State& state) {
  // Both readers parse the same text, produced once by our writer before timing starts.
  const std::string text = write_tracking_events(recording());
  compare(
      state, [&] { benchmark::DoNotOptimize(read_tracking_events(text)); },
      [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}
BENCHMARK(BM_ReadTrackingEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlet::hooks
