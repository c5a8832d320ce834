// Records 10 s of a 1920 x 1080 private X server at 30 and at 60 fps while an
// animation plays on it, and reports: frames written against the frames the
// recorded time calls for, frames identical to the one before although the
// screen kept changing, frames written after their deadline, and the CPU time
// of the program (and of the encoder) per recorded second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>
#include <sys/resource.h>
#include <thread>

#include "capture/capture_engine.h"
#include "capture/capture_services.h"
#include "capture_test_support.h"
#include "platform/clock.h"

namespace tavlet::capture {
namespace {

constexpr auto kRecordFor = std::chrono::seconds(10);

double children_cpu_secs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Standard output into a file while the recording runs, to read the writer's totals.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    std::freopen(path.c_str(), "w", stdout);
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

// Consecutive decoded frames with the same checksum.
int duplicated_frames(const std::string& video) {
  auto run = run_tool("ffmpeg", {"-v", "error", "-i", video, "-f", "framemd5", "-"});
  int duplicates = 0;
  std::string previous;
  size_t start = 0;
  while (start < run.stdout_text.size()) {
    size_t end = run.stdout_text.find('\n', start);
    std::string line = run.stdout_text.substr(start, end - start);
    start = end == std::string::npos ? run.stdout_text.size() : end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::string hash = line.substr(line.rfind(',') + 1);
    if (hash == previous) ++duplicates;
    previous = hash;
  }
  return duplicates;
}

void BM_RecordChangingScreen(benchmark::State& state) {
  const auto fps = static_cast<uint32_t>(state.range(0));
  PrivateDisplay display("1920x1080x24");
  if (!display.ready()) {
    state.SkipWithError(("needs Xvfb: " + display.error()).c_str());
    return;
  }
  // A fast animation keeps part of the screen changing on every refresh.
  platform::SpawnOptions player;
  player.program = "ffplay";
  player.args = {"-v", "quiet", "-an", "-noborder", "-left", "0", "-top", "0", "-f", "lavfi",
                 "testsrc2=size=640x360:rate=120"};
  auto animation = platform::ChildProcess::spawn(player);
  if (!animation) {
    state.SkipWithError(("cannot start ffplay: " + animation.error()).c_str());
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));

  CaptureServices services;
  services.preferred_encoder = [] { return std::string("libx264"); };
  set_capture_services(services);
  TempDir dir;
  for (auto _ : state) {
    const std::string session = dir.path() + "/bench";
    const std::string log = dir.path() + "/stdout.txt";
    CaptureEngine engine;
    double cpu_secs = 0;
    double encoder_cpu_secs = 0;
    {
      StdoutToFile redirect(log);
      if (!engine.start("display_0", fps, session)) {
        state.SkipWithError("the capture did not start");
        return;
      }
      const std::clock_t cpu_before = std::clock();
      const double children_before = children_cpu_secs();
      engine.begin_recording(platform::qpc_now_ns());
      std::this_thread::sleep_for(kRecordFor);
      engine.stop();
      cpu_secs = static_cast<double>(std::clock() - cpu_before) / CLOCKS_PER_SEC;
      encoder_cpu_secs = children_cpu_secs() - children_before;
    }
    const std::string out = read_text(log);
    std::smatch match;
    double written = 0;
    double recorded_secs = 1;
    double late = 0;
    if (std::regex_search(out, match, std::regex(R"(completed: (\d+) frames .* over ([\d.]+)s real time)"))) {
      written = std::stod(match[1].str());
      recorded_secs = std::stod(match[2].str());
    }
    if (std::regex_search(out, match, std::regex(R"((\d+) frames left after their deadline)"))) late = std::stod(match[1].str());
    const double expected = recorded_secs * fps;
    state.counters["frames_written"] = written;
    state.counters["written_vs_expected"] = expected > 0 ? written / expected : 0;
    state.counters["frames_duplicated"] = duplicated_frames(session + "/raw_screen.mp4");
    state.counters["frames_late"] = late;
    state.counters["cpu_ms_per_recorded_s"] = cpu_secs * 1000 / recorded_secs;
    state.counters["encoder_cpu_ms_per_recorded_s"] = encoder_cpu_secs * 1000 / recorded_secs;
  }
  set_capture_services({});
  animation->kill(15);
  animation->wait_for(std::chrono::seconds(2));
}

BENCHMARK(BM_RecordChangingScreen)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tavlet::capture
