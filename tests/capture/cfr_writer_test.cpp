// The writer's schedule on a scripted clock: frames per interval, pauses cut
// out, the top-up at the end, ticks per recorded second, pipe failures, and
// which grab each slot takes when grabs run late.
#include "capture/cfr_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace tavlet::capture {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kStart = 1'000 * kMs;  // the clock's reading at the start signal
constexpr uint64_t kInterval = 100 * kMs;  // 10 frames per second
constexpr double kClockSlack = 0.05 * kMs;  // every clock reading advances the fake clock by 1 us

void expect_time(uint64_t actual_ns, uint64_t expected_ns) {
  EXPECT_NEAR(static_cast<double>(actual_ns), static_cast<double>(expected_ns), kClockSlack);
}

enum class Action { Start, Pause, Resume, Stop, Deactivate };

struct Scripted {
  uint64_t at_ns;  // relative to kStart
  Action action;
};

// A clock that only moves when the writer sleeps, spins or writes; scripted
// pause, resume and stop happen when it passes their times.
class FakePorts final : public CfrWriterPorts {
 public:
  // The clock begins at `begin_ns` (before kStart for a writer that waits for the start).
  FakePorts(CaptureCells& cells, std::vector<Scripted> script, uint64_t begin_ns = kStart)
      : cells_(cells), script_(std::move(script)), time_(begin_ns) {}

  uint64_t now_ns() override {
    advance_to(time_ + 1'000);  // each reading costs a microsecond, so spins end
    return time_;
  }
  void sleep_for_ns(uint64_t duration_ns) override { advance_to(time_ + duration_ns); }
  void sleep_until_ns(uint64_t deadline_ns) override { advance_to(std::max(time_, deadline_ns)); }
  void cpu_relax() override {}
  // Without scripted grabs every image is fresh at once. With them, as the
  // latest frame: waits until a grab begun at or after `fresh_since` has
  // finished, or until `give_up`, and notes the grab taken (-1: none yet).
  bool take_frame(std::span<std::byte>, uint64_t fresh_since, uint64_t give_up) override {
    if (grabs.empty()) return true;
    const auto at = [](int64_t relative) { return static_cast<uint64_t>(static_cast<int64_t>(kStart) + relative); };
    const auto finished_by = [&](uint64_t t) {
      int newest = -1;
      for (size_t i = 0; i < grabs.size(); ++i)
        if (at(grabs[i].finish_ns) <= t) newest = static_cast<int>(i);
      return newest;
    };
    for (const Grab& grab : grabs) {
      if (at(grab.begin_ns) < fresh_since) continue;
      if (at(grab.finish_ns) > give_up) break;
      advance_to(std::max(time_, at(grab.finish_ns)));
      taken.push_back(finished_by(time_));
      return true;
    }
    advance_to(std::max(time_, give_up));
    taken.push_back(finished_by(time_));
    return false;
  }
  Status write_frame(std::span<const std::byte>) override {
    if (fail_from_frame && write_times.size() >= *fail_from_frame) return fail("Broken pipe (os error 32)");
    write_times.push_back(time_ - kStart);
    pictures.push_back(taken.empty() ? -1 : taken.back());
    if (auto stall = stalls.find(write_times.size() - 1); stall != stalls.end()) advance_to(time_ + stall->second);
    return ok();
  }
  void finish_input() override { ++finished; }
  void on_new_second(uint64_t secs) override { ticks.push_back(secs); }
  bool prepare_step() override {
    if (prepared >= prepare_steps) return false;
    advance_to(time_ + prepare_step_ns);
    ++prepared;
    prepared_before_first_frame = write_times.empty() ? prepared : prepared_before_first_frame;
    return true;
  }

  struct Grab {
    int64_t begin_ns;  // relative to kStart, in order
    int64_t finish_ns;
  };
  std::vector<Grab> grabs;
  std::vector<int> taken;             // per take, the index of the grab it took
  std::vector<int> pictures;          // per frame written, the grab it carries (-1: none)
  std::vector<uint64_t> write_times;  // relative to kStart
  std::vector<uint64_t> ticks;
  std::map<size_t, uint64_t> stalls;  // frame index -> time its write takes
  std::optional<size_t> fail_from_frame;
  int finished = 0;
  int prepare_steps = 0;  // steps of work before the start, each prepare_step_ns long
  uint64_t prepare_step_ns = 0;
  int prepared = 0;
  int prepared_before_first_frame = 0;

 private:
  void advance_to(uint64_t target) {
    while (next_ < script_.size() && kStart + script_[next_].at_ns <= target) {
      const Scripted& step = script_[next_++];
      switch (step.action) {
        case Action::Start: cells_.is_recording.store(true); break;
        case Action::Pause: begin_pause(cells_, kStart + step.at_ns); break;
        case Action::Resume: end_pause(cells_, kStart + step.at_ns); break;
        case Action::Stop:
          // As the engine's stop: stop time, the open pause ended, then the flags.
          cells_.stop_time_ns.store(kStart + step.at_ns);
          if (cells_.is_paused.load()) end_pause(cells_, kStart + step.at_ns);
          cells_.is_recording.store(false);
          cells_.is_paused.store(false);
          cells_.is_active.store(false);
          break;
        case Action::Deactivate: cells_.is_active.store(false); break;
      }
    }
    time_ = target;
  }

  CaptureCells& cells_;
  std::vector<Scripted> script_;
  size_t next_ = 0;
  uint64_t time_;
};

struct WriterRun {
  CfrWriterResult result;
  std::vector<int> taken;
  std::vector<int> pictures;
  std::vector<uint64_t> write_times;
  std::vector<uint64_t> ticks;
  int finished = 0;
  uint64_t elapsed_secs = 0;
};

WriterRun run_writer(std::vector<Scripted> script, std::function<void(FakePorts&)> setup = {}, bool started = true) {
  CaptureCells cells;
  cells.is_active.store(true);
  cells.start_time_ns.store(kStart);
  cells.is_recording.store(started);
  FakePorts ports(cells, std::move(script));
  if (setup) setup(ports);
  CfrWriterConfig config{kInterval, 16, 10, "/tmp/session/raw_screen.mp4"};
  std::vector<std::byte> frame(config.frame_size);
  WriterRun run;
  run.result = run_cfr_writer(cells, config, ports, frame);
  run.taken = ports.taken;
  run.pictures = ports.pictures;
  run.write_times = ports.write_times;
  run.ticks = ports.ticks;
  run.finished = ports.finished;
  run.elapsed_secs = cells.elapsed_secs.load();
  return run;
}

TEST(CfrWriter, KeptUpWriterWritesOneFramePerIntervalAndAddsNone) {
  WriterRun run = run_writer({{1'050 * kMs, Action::Stop}});
  // Frames at 0, 100, ..., 1000 ms; 1.05 s recorded expects 10, so no top-up.
  ASSERT_EQ(run.result.frames_written, 11u);
  EXPECT_EQ(run.result.frames_topped_up, 0u);
  EXPECT_EQ(run.result.frames_late, 0u);
  for (size_t i = 0; i < run.write_times.size(); ++i) expect_time(run.write_times[i], i * kInterval);
  expect_time(run.result.recorded_ns, 1'050 * kMs);
  EXPECT_EQ(run.ticks, std::vector<uint64_t>{1});
  EXPECT_EQ(run.elapsed_secs, 1u);
  EXPECT_EQ(run.finished, 1);
}

TEST(CfrWriter, WriterBehindAtTheStopTopsUpAtMostFiveFrames) {
  struct Case {
    uint64_t stop_ms;
    uint64_t expected_topped_up;
    uint64_t expected_total;
  };
  // Frame 5 (written at 500 ms) stalls for 10 s, so the loop has written 6 frames at the stop.
  const Case cases[] = {
      {800, 2, 8},    // 8 frames expected: 2 behind
      {1'000, 4, 10}, // 4 behind
      {1'500, 5, 11}, // 9 behind: capped at 5, the video is shorter than the time recorded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop_ms);
    WriterRun run = run_writer({{c.stop_ms * kMs, Action::Stop}}, [](FakePorts& p) { p.stalls[5] = 10'000 * kMs; });
    EXPECT_EQ(run.result.frames_topped_up, c.expected_topped_up);
    EXPECT_EQ(run.result.frames_written, c.expected_total);
  }
}

TEST(CfrWriter, LateWriterCatchesUpBackToBackWithoutSkipping) {
  WriterRun run = run_writer({{1'050 * kMs, Action::Stop}}, [](FakePorts& p) { p.stalls[2] = 350 * kMs; });
  // Frame 2 ends at 550 ms: frames 3, 4 and 5 follow at once, then the grid resumes.
  ASSERT_GE(run.write_times.size(), 7u);
  expect_time(run.write_times[3], 550 * kMs);
  expect_time(run.write_times[5], 550 * kMs);
  expect_time(run.write_times[6], 600 * kMs);
  EXPECT_EQ(run.result.frames_written, 11u);
  EXPECT_GE(run.result.frames_late, 2u);
}

// One grab per slot, begun 5 ms before its deadline and 1.5 ms long, except
// for the late ones given as slot -> (begin, finish) relative to the deadline.
std::vector<FakePorts::Grab> slot_grabs(size_t slots, std::map<size_t, std::pair<int64_t, int64_t>> late) {
  std::vector<FakePorts::Grab> grabs;
  for (size_t k = 0; k < slots; ++k) {
    auto [begin, finish] = late.contains(k) ? late[k] : std::pair<int64_t, int64_t>{-5'000'000, -3'500'000};
    const auto deadline = static_cast<int64_t>(k * kInterval);
    grabs.push_back({deadline + begin, deadline + finish});
  }
  return grabs;
}

TEST(CfrWriter, EachSlotTakesTheGrabMadeForItEvenWhenItFinishesLate) {
  struct Case {
    const char* name;
    std::map<size_t, std::pair<int64_t, int64_t>> late;  // slot -> grab begin, finish relative to its deadline
    std::vector<int> expected_taken;                     // grab index per frame 0..5
    uint64_t expected_stale;
  };
  const int64_t ms = static_cast<int64_t>(kMs);
  const Case cases[] = {
      {"on time", {}, {0, 1, 2, 3, 4, 5}, 0},
      // Slot 3's grab finishes 10 ms after the deadline (a stall): still slot 3's frame.
      {"grab finishes late", {{3, {-5 * ms, 10 * ms}}}, {0, 1, 2, 3, 4, 5}, 0},
      // The grab thread woke 20 ms late: the grab begins after the deadline, inside the window.
      {"grab begins late", {{3, {20 * ms, 22 * ms}}}, {0, 1, 2, 3, 4, 5}, 0},
      // A stall past the window (half an interval): the slot repeats the newest older image.
      {"grab stalls past the window", {{3, {-5 * ms, 70 * ms}}}, {0, 1, 2, 2, 4, 5}, 1},
      // The first slot's grab stalls as long: the first frame still waits for
      // it, as the image before it is from before the start.
      {"first grab stalls past the window", {{0, {-5 * ms, 70 * ms}}}, {0, 1, 2, 3, 4, 5}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterRun run = run_writer({{550 * kMs, Action::Stop}}, [&](FakePorts& p) { p.grabs = slot_grabs(8, c.late); });
    ASSERT_EQ(run.result.frames_written, 6u);
    EXPECT_EQ(std::vector<int>(run.taken.begin(), run.taken.begin() + 6), c.expected_taken);
    EXPECT_EQ(run.result.frames_stale, c.expected_stale);
    // Waiting for a grab never moves the frame grid.
    for (size_t i = 4; i < run.write_times.size(); ++i) expect_time(run.write_times[i], i * kInterval);
    EXPECT_EQ(run.result.frames_late, 0u);
  }
}

TEST(CfrWriter, SlotsWhoseWindowPassedWhileBehindRepeatThePictureBefore) {
  // Frame 2's write blocks until 550 ms: the windows of slots 3, 4 and 5 have
  // passed by then, and their grabs are done. Taking them would show slot 5's
  // screen at slot 3's time, so those slots repeat frame 2's picture.
  WriterRun run = run_writer({{1'050 * kMs, Action::Stop}}, [](FakePorts& p) {
    p.grabs = slot_grabs(12, {});
    p.stalls[2] = 350 * kMs;
  });
  EXPECT_EQ(run.pictures, (std::vector<int>{0, 1, 2, 2, 2, 2, 6, 7, 8, 9, 10}));
  EXPECT_EQ(run.result.frames_repeated, 3u);
  EXPECT_EQ(run.result.frames_stale, 0u);
  expect_time(run.write_times[3], 550 * kMs);
  expect_time(run.write_times[6], 600 * kMs);
}

TEST(CfrWriter, WriterFarBehindTakesANewPictureAfterEachSecondOfRepeats) {
  // A 3 s stall at 10 frames a second: the windows of slots 3 to 31 pass.
  // Repeats come at most ten (a second) in a row, so slots 13 and 24 take the
  // newest picture instead: 27 repeats, not 29.
  WriterRun run = run_writer({{4'050 * kMs, Action::Stop}}, [](FakePorts& p) {
    p.grabs = slot_grabs(45, {});
    p.stalls[2] = 3'000 * kMs;
  });
  ASSERT_EQ(run.result.frames_written, 41u);
  EXPECT_EQ(run.result.frames_repeated, 27u);
  EXPECT_EQ(std::vector<int>(run.pictures.begin() + 3, run.pictures.begin() + 13), std::vector<int>(10, 2));
  EXPECT_EQ(run.pictures[13], 32);  // the newest grab at 3.2 s
  for (size_t i = 33; i < run.pictures.size(); ++i) EXPECT_EQ(run.pictures[i], static_cast<int>(i));  // caught up
}

TEST(CfrWriter, StopWhilePausedLeavesThePauseOut) {
  WriterRun run = run_writer({{450 * kMs, Action::Pause}, {2'000 * kMs, Action::Stop}});
  // The pause counts from the moment it was asked for, not from when the writer saw it.
  expect_time(run.result.recorded_ns, 450 * kMs);
  EXPECT_EQ(run.result.frames_written, 5u);
  EXPECT_EQ(run.result.frames_topped_up, 0u);
  EXPECT_TRUE(run.ticks.empty());
}

TEST(CfrWriter, ResumeWritesAtOnceAndContinuesTheNumbering) {
  WriterRun run = run_writer(
      {{450 * kMs, Action::Pause}, {1'450 * kMs, Action::Resume}, {2'020 * kMs, Action::Stop}});
  ASSERT_EQ(run.write_times.size(), 11u);
  // Frame 5 leaves within one 5 ms pause poll of the resume; the grid then
  // continues on recorded time, shifted by the 1 s pause (frame 6 at 600 + 1000 ms).
  EXPECT_GE(run.write_times[5], 1'450 * kMs);
  EXPECT_LT(run.write_times[5], 1'456 * kMs);
  for (size_t i = 6; i < run.write_times.size(); ++i) expect_time(run.write_times[i], i * kInterval + 1'000 * kMs);
  // 1.02 s recorded: one tick, no top-up.
  EXPECT_EQ(run.ticks, std::vector<uint64_t>{1});
  EXPECT_EQ(run.result.frames_topped_up, 0u);
  expect_time(run.result.recorded_ns, 1'020 * kMs);
}

TEST(CfrWriter, PauseMissedByABlockedWriterIsStillLeftOut) {
  // Frame 2's write blocks from 200 ms to 1.7 s, across the whole pause (0.5 s to 1.5 s).
  WriterRun run = run_writer({{500 * kMs, Action::Pause}, {1'500 * kMs, Action::Resume}, {2'050 * kMs, Action::Stop}},
                             [](FakePorts& p) { p.stalls[2] = 1'500 * kMs; });
  expect_time(run.result.recorded_ns, 1'050 * kMs);
  // 11 frames written for 1.05 s: none wasted on the paused second.
  EXPECT_EQ(run.result.frames_written, 11u);
}

TEST(CfrWriter, TicksOncePerRecordedSecondWithPausesNotCounting) {
  WriterRun run = run_writer(
      {{1'500 * kMs, Action::Pause}, {4'000 * kMs, Action::Resume}, {5'600 * kMs, Action::Stop}});
  EXPECT_EQ(run.ticks, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(run.elapsed_secs, 3u);
}

TEST(CfrWriter, PreparationRunsWhileWaitingAndNeverDelaysTheFirstFrame) {
  struct Case {
    uint64_t armed_ms;  // from the writer's prepare to the start signal
    int expected_prepared;
  };
  // Eight 30 ms steps: all done within a long wait; a start after 100 ms ends them.
  for (const Case& c : {Case{500, 8}, Case{100, 4}}) {
    SCOPED_TRACE(c.armed_ms);
    CaptureCells cells;
    cells.is_active.store(true);
    cells.start_time_ns.store(kStart);
    FakePorts ports(cells, {{0, Action::Start}, {350 * kMs, Action::Stop}}, kStart - c.armed_ms * kMs);
    ports.prepare_steps = 8;
    ports.prepare_step_ns = 30 * kMs;
    std::vector<std::byte> frame(16);
    CfrWriterResult result = run_cfr_writer(cells, {kInterval, 16, 10, "raw_screen.mp4"}, ports, frame);
    EXPECT_EQ(ports.prepared, c.expected_prepared);
    EXPECT_EQ(ports.prepared_before_first_frame, c.expected_prepared);
    // The first frame leaves within one step of the start; the grid is untouched.
    ASSERT_EQ(result.frames_written, 4u);
    EXPECT_LT(ports.write_times[0], 30 * kMs);
    expect_time(ports.write_times[1], kInterval);
  }
}

TEST(CfrWriter, DeactivatedBeforeTheStartWritesNothing) {
  WriterRun run = run_writer({{300 * kMs, Action::Deactivate}}, {}, /*started=*/false);
  EXPECT_FALSE(run.result.started);
  EXPECT_TRUE(run.write_times.empty());
  EXPECT_EQ(run.finished, 1);
}

TEST(CfrWriter, PipeFailureEndsTheLoopAndTheFinishStillRuns) {
  WriterRun run = run_writer({{2'000 * kMs, Action::Stop}}, [](FakePorts& p) { p.fail_from_frame = 3; });
  EXPECT_EQ(run.result.frames_written, 3u);
  ASSERT_TRUE(run.result.pipe_error.has_value());
  EXPECT_NE(run.result.pipe_error->find("Broken pipe"), std::string::npos);
  EXPECT_EQ(run.result.frames_topped_up, 0u);
  EXPECT_EQ(run.finished, 1);
}

}  // namespace
}  // namespace tavlet::capture
