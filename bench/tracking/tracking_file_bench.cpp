// A long recording's tracking file (100,000 events): writing it, reading it
// back for an append, and the editor's get_tracking_events. The write runs
// while stop_recording waits and the read while the editor opens, so each
// must stay well under half a second. Every figure is also given as a ratio
// to nlohmann's generic dump or parse of the same document, timed in the same
// iterations (A, B, A, B ...).
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "tracking/tracking_file.h"
#include "tracking/tracking_packed.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace tavlet::tracking {
namespace {

namespace fs = std::filesystem;
constexpr size_t kEvents = 100'000;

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

double seconds_of(auto&& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class Ours, class Baseline>
void compare(benchmark::State& state, Ours ours, Baseline baseline) {
  double ours_s = 0;
  double baseline_s = 0;
  for (auto _ : state) {
    const double elapsed = seconds_of(ours);
    state.SetIterationTime(elapsed);
    ours_s += elapsed;
    baseline_s += seconds_of(baseline);
  }
  state.counters["ratio_vs_nlohmann"] = ours_s / baseline_s;
  state.counters["events"] = static_cast<double>(kEvents);
}

// A session folder of its own in the temporary folder, removed at the end.
struct BenchFolder {
  fs::path dir = fs::temp_directory_path() / fmt::format("tavlet_tracking_bench_{}", ::getpid());
  BenchFolder() { fs::create_directories(dir); }
  ~BenchFolder() { fs::remove_all(dir); }
  fs::path file() const { return dir / "tracking_events.json"; }
};

void BM_WriteTrackingEvents(benchmark::State& state) {
  const auto events = recording();
  const nlohmann::json document = nlohmann::json::parse(write_tracking_events(events));
  compare(
      state, [&] { benchmark::DoNotOptimize(write_tracking_events(events)); },
      [&] { benchmark::DoNotOptimize(document.dump(2)); });
}
BENCHMARK(BM_WriteTrackingEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadTrackingEvents(benchmark::State& state) {
  const std::string text = write_tracking_events(recording());
  compare(
      state, [&] { benchmark::DoNotOptimize(read_tracking_events(text)); },
      [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}
BENCHMARK(BM_ReadTrackingEvents)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the editor waits for: the command as the pages call it, from the
// request to the answer text, reading the real file. Baseline: read the file,
// parse it into a document and write that compactly.
void BM_GetTrackingEventsCommand(benchmark::State& state) {
  BenchFolder folder;
  if (!save_tracking_file(folder.file(), recording())) {
    state.SkipWithError("cannot write the tracking file");
    return;
  }
  // The command answers from a worker thread, which keeps a reference to the
  // state: the state lives as long as the process, and each call is timed to
  // its answer (timing the queueing alone left the work running past the end
  // of the benchmark, over a state already gone).
  static app::AppState app_state = app::make_app_state();
  const std::string args = nlohmann::json{{"dirPath", folder.dir.string()}}.dump();
  size_t answer_bytes = 0;
  compare(
      state,
      [&] {
        auto answered = std::make_shared<std::promise<size_t>>();
        auto size = answered->get_future();
        app::dispatch(app_state, app::CommandRequest{"get_tracking_events", args, false, "main"},
                      [answered](Result<std::string> answer) { answered->set_value(answer ? answer->size() : 0); });
        answer_bytes = size.get();
      },
      [&] {
        auto text = platform::read_regular_file(folder.file(), platform::kDocumentMaxBytes);
        benchmark::DoNotOptimize(nlohmann::json::parse(*text).dump());
      });
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
}
BENCHMARK(BM_GetTrackingEventsCommand)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole round of a recording's events: written at stop (text, private
// temporary file, fsync, rename) and answered to the editor that opens it.
void BM_SaveThenAnswer(benchmark::State& state) {
  BenchFolder folder;
  const auto events = recording();
  const nlohmann::json document = nlohmann::json::parse(write_tracking_events(events));
  compare(
      state,
      [&] {
        if (!save_tracking_file(folder.file(), events)) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(load_tracking_file_answer(folder.file()));
      },
      [&] {
        const fs::path file = folder.dir / "baseline.json";
        if (!platform::write_file_atomically(file, document.dump(2), platform::FileAccess::OwnerOnly))
          state.SkipWithError("write failed");
        auto text = platform::read_regular_file(file, platform::kDocumentMaxBytes);
        benchmark::DoNotOptimize(nlohmann::json::parse(*text).dump());
      });
}
BENCHMARK(BM_SaveThenAnswer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlet::tracking
