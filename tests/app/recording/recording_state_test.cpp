// The recording rules and the order of the recorder and window steps, against
// stand-ins for the recorders (real ones need a display, a sound server and
// FFmpeg; the end-to-end test runs those).
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/recording/recording_controller.h"
#include "base/events.h"
#include "app/recording/window_fakes.h"
#include "support/patience.h"

namespace tavlet::app {
namespace {

using testing_support::kPatience;

using testing::CallLog;
using testing::FakeRecorders;
using testing::FakeWindows;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// Each test gets a fresh controller over FakeRecorders and FakeWindows that share one log, a clock
// stepped by hand, a disk reading the test sets and a folder of its own. Tests that loop over
// cases call TearDown and SetUp themselves, so each case starts afresh.
class RecordingStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock restarts, so the first reading in each case is 1000.
    clock_ = 0;
    log_.clear();
    dir_ = std::filesystem::temp_directory_path() /
           fmt::format("tavlet_rec_state_{}_{}", ::getpid(), ::testing::UnitTest::GetInstance()->random_seed());
    std::filesystem::create_directories(dir_);
    set_event_sink([this](std::string name, std::string payload) {
      // Events go into the same log as the recorder and window steps, with the payload when it is
      // not null, so their place in the order is checked too.
      log_.add(payload == "null" ? fmt::format("event {}", name) : fmt::format("event {} {}", name, payload));
    });
    recorders_ = std::make_shared<FakeRecorders>(log_);
    RecordingController::Options options;
    // Window steps run at once on the calling thread against the fake windows.
    options.post_windows = [this](WindowSteps steps) { steps(windows_); };
    // Each reading adds 1000 and returns the new value: 1000, 2000, 3000.
    options.clock = [this] { return clock_ += 1000; };
    // An FFmpeg that always fails and a probe that always fails, so no mixed video is made and the
    // finalisation ends without one.
    options.finalize_tools.find_ffmpeg = [] { return std::string("/bin/false"); };
    options.finalize_tools.media_duration = [](const std::string&) -> Result<double> { return fail("no probe"); };
    // The space watch reads what the test last set, polled every 10 ms.
    options.read_space = [this](const std::string&) -> std::optional<SpaceReading> {
      std::lock_guard lock(space_mutex_);
      return space_;
    };
    options.space_check_interval = std::chrono::milliseconds(10);
    // Room enough, also when a test sets up again after a case that left the disk full.
    set_space(64 << 10, 0);
    controller_ = RecordingController::create(recorders_, std::make_shared<SessionDirCell>(), options);
    config_.source_id = "display_0";
    config_.fps = 20;
    config_.output_path = dir_.string();
  }
  void TearDown() override {
    // A held finalisation is let go first, so the exit stop does not sit out the webcam wait.
    recorders_->release();
    controller_->stop_for_exit(std::chrono::seconds(5));
    set_event_sink(nullptr);
    // A cancelled session's folder may be going away on its own at the same time.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Brings the controller into `phase` through the commands.
  void reach(RecordingPhase phase) {
    // Each phase is reached through the ones before it: prepare, start, then pause for paused; for
    // stopping, the finalisation is held before stop, so it stays in its webcam wait.
    if (phase == RecordingPhase::kIdle) return;
    ASSERT_TRUE(controller_->prepare(config_));
    if (phase == RecordingPhase::kPrepared) return;
    ASSERT_TRUE(controller_->start(config_));
    if (phase == RecordingPhase::kRecording) return;
    if (phase == RecordingPhase::kPaused) {
      ASSERT_TRUE(controller_->pause());
      return;
    }
    recorders_->hold_finalisation();
    ASSERT_TRUE(controller_->stop());
  }

  // The finalisation returns to idle just before it sends "recording-stopped";
  // "session-finished" follows once the mixed video is made.
  bool wait_for_stopped_event(std::string_view event = "event recording-stopped ") {
    // Polls the log every 5 ms for up to 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto entries = log_.entries();
      if (std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return e.starts_with(event); })) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The "recording-stopped" entry of the log, empty when none was sent.
  std::string stopped_event() {
    for (const auto& entry : log_.entries()) {
      if (entry.starts_with("event recording-stopped ")) return entry;
    }
    return {};
  }

  void set_space(uint64_t available_mb, uint64_t recorded_mb) {
    std::lock_guard lock(space_mutex_);
    // Megabytes shifted left by 20 give bytes.
    space_ = SpaceReading{available_mb << 20, recorded_mb << 20};
  }

  // Runs one command and reduces its answer to success or the error text.
  Status run(RecordingCommand command) {
    switch (command) {
      case RecordingCommand::kPrepare: {
        auto r = controller_->prepare(config_);
        return r ? ok() : Status(std::unexpected(r.error()));
      }
      case RecordingCommand::kStart: return controller_->start(config_);
      case RecordingCommand::kPause: {
        auto r = controller_->pause();
        return r ? ok() : Status(std::unexpected(r.error()));
      }
      case RecordingCommand::kResume: {
        auto r = controller_->resume();
        return r ? ok() : Status(std::unexpected(r.error()));
      }
      case RecordingCommand::kStop: {
        auto r = controller_->stop();
        return r ? ok() : Status(std::unexpected(r.error()));
      }
    }
    return ok();
  }

  std::filesystem::path dir_;
  CallLog log_;
  FakeWindows windows_{log_};
  uint64_t clock_ = 0;
  std::shared_ptr<FakeRecorders> recorders_;
  std::shared_ptr<RecordingController> controller_;
  RecordingConfig config_;
  std::mutex space_mutex_;
  SpaceReading space_{64ull << 30, 0};  // guarded by space_mutex_
};

// For each of the 25 pairs of phase and command: the answer, the text of a refusal and the phase
// afterwards. A repeated prepare is allowed and stays prepared; stopping a prepared recording goes
// straight to idle.
TEST_F(RecordingStateTest, EveryCommandInEveryState) {
  using P = RecordingPhase;
  using C = RecordingCommand;
  struct Case {
    P from;
    C command;
    std::string error;  // empty: allowed
    P to;
  };
  const Case cases[] = {
      {P::kIdle, C::kPrepare, "", P::kPrepared},
      {P::kIdle, C::kStart, "No recording is prepared", P::kIdle},
      {P::kIdle, C::kPause, "No recording is running", P::kIdle},
      {P::kIdle, C::kResume, "No recording is running", P::kIdle},
      {P::kIdle, C::kStop, "No recording is running", P::kIdle},
      {P::kPrepared, C::kPrepare, "", P::kPrepared},
      {P::kPrepared, C::kStart, "", P::kRecording},
      {P::kPrepared, C::kPause, "No recording is running", P::kPrepared},
      {P::kPrepared, C::kResume, "No recording is running", P::kPrepared},
      {P::kPrepared, C::kStop, "", P::kIdle},
      {P::kRecording, C::kPrepare, "A recording is already running", P::kRecording},
      {P::kRecording, C::kStart, "A recording is already running", P::kRecording},
      {P::kRecording, C::kPause, "", P::kPaused},
      {P::kRecording, C::kResume, "The recording is not paused", P::kRecording},
      {P::kRecording, C::kStop, "", P::kStopping},
      {P::kPaused, C::kPrepare, "A recording is already running", P::kPaused},
      {P::kPaused, C::kStart, "A recording is already running", P::kPaused},
      {P::kPaused, C::kPause, "The recording is already paused", P::kPaused},
      {P::kPaused, C::kResume, "", P::kRecording},
      {P::kPaused, C::kStop, "", P::kStopping},
      {P::kStopping, C::kPrepare, "The last recording is still being finished", P::kStopping},
      {P::kStopping, C::kStart, "The last recording is still being finished", P::kStopping},
      {P::kStopping, C::kPause, "The recording is stopping", P::kStopping},
      {P::kStopping, C::kResume, "The recording is stopping", P::kStopping},
      {P::kStopping, C::kStop, "The recording is stopping", P::kStopping},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} in {}", command_name(c.command), phase_name(c.from)));
    // A fresh controller for each case, since earlier cases leave their phase behind.
    TearDown();
    SetUp();
    reach(c.from);
    ASSERT_EQ(controller_->phase(), c.from);
    const auto before = log_.entries();
    const Status result = run(c.command);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << result.error();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);
      // A refused command touches no recorder, no window and sends no event.
      EXPECT_EQ(log_.entries(), before);
    }
    EXPECT_EQ(controller_->phase(), c.to);
  }
}

TEST_F(RecordingStateTest, RoadOfOneRecordingInOrder) {
  config_.mic_device_id = "default_mic";
  config_.system_audio = true;
  config_.webcam_device_id = "default_cam";
  // Gives the bar a monitor, so start places the overlay: 800 976 on a 1920 by 1080 monitor at
  // scale 1.
  windows_.primary = MonitorInfo{"p", 0, 0, 1920, 1080, 1.0};

  // Prepare reads no clock; it sets the region, then opens capture, audio and webcam in that
  // order.
  auto dir = controller_->prepare(config_);
  ASSERT_TRUE(dir);
  EXPECT_THAT(log_.entries(), ElementsAre("region display_0", "capture.start display_0 20", "audio.start default_mic true",
                                          "webcam.start default_cam"));
  log_.clear();
  ASSERT_TRUE(controller_->start(config_));
  // main is minimised before the clock reading; every recorder gets the same reading.
  EXPECT_THAT(log_.entries(),
              ElementsAre("main minimize", "capture.begin 1000", "audio.begin 1000", "webcam.begin 1000",
                          "tracker.start 1000", "overlay size 320 44", "overlay position 800 976", "overlay show",
                          "overlay on_top true", "event recording-started"));
  log_.clear();
  // Pause reads 2000, resume 3000 and stop 4000: one reading per command, shared by the audio and
  // webcam recorders.
  ASSERT_EQ(controller_->pause().value(), "recording_paused");
  EXPECT_THAT(log_.entries(), ElementsAre("capture.paused true", "audio.pause 2000", "webcam.pause 2000", "tracker.pause",
                                          "main title \"\u23F8\uFE0F PAUSED \u2022 Tavlet\"", "overlay show",
                                          "overlay on_top true", "event recording-paused"));
  log_.clear();
  ASSERT_EQ(controller_->resume().value(), "recording_resumed");
  EXPECT_THAT(log_.entries(), ElementsAre("capture.paused false", "audio.resume 3000", "webcam.resume 3000",
                                          "tracker.resume", "main title \"Tavlet\"", "overlay show",
                                          "overlay on_top true", "event recording-resumed"));
  log_.clear();
  ASSERT_EQ(controller_->stop().value(), "Recording stopped, processing in background");
  // The finalisation thread keeps adding steps; IsSupersetOf checks that these are present
  // whatever else is logged.
  ASSERT_TRUE(wait_for_stopped_event());
  const auto stopped = log_.entries();
  EXPECT_THAT(stopped, IsSupersetOf({"audio.stop 4000", "webcam.stop 4000", "tracker.stop", "capture.stop",
                                     "overlay hide", "main title \"Tavlet • Processing Recording...\"",
                                     "main unminimize", "main show", "main focus", "event recording-stopping",
                                     "webcam.wait", "audio.wait", "main title \"Tavlet\""}));
  // The recorders stop in this order (the tracker beside the capture engine,
  // whose encoder drains meanwhile), the windows after both, the event last.
  const std::vector<std::string> head(stopped.begin(), stopped.begin() + 10);
  // The first ten entries are checked in three slices.
  EXPECT_THAT(std::vector<std::string>(head.begin(), head.begin() + 2), ElementsAre("audio.stop 4000", "webcam.stop 4000"));
  EXPECT_THAT(std::vector<std::string>(head.begin() + 2, head.begin() + 4),
              ::testing::UnorderedElementsAre("tracker.stop", "capture.stop"));
  EXPECT_THAT(std::vector<std::string>(head.begin() + 4, head.end()),
              ElementsAre("overlay hide", "main title \"Tavlet • Processing Recording...\"", "main unminimize",
                          "main show", "main focus", "event recording-stopping"));
  // No video anywhere: the session is still announced, with an empty video
  // path, and then its finish, with no mixed video.
  ASSERT_TRUE(wait_for_stopped_event("event session-finished "));
  const auto finished = log_.entries();
  // duration_secs is the 4 that the fake stop_capture returns.
  EXPECT_THAT(finished, ::testing::Contains(fmt::format(
                            R"(event recording-stopped {{"duration_secs":4,"session_dir":"{}","video_path":""}})", *dir)));
  // session-finished is the very last entry.
  EXPECT_EQ(finished.back(), fmt::format(R"(event session-finished {{"session_dir":"{}","video_path":""}})", *dir));
}

TEST_F(RecordingStateTest, PauseReadingsReachTheRecorders) {
  // The clock advances 1000 per reading; the readings given to the audio and
  // webcam recorders bound each pause, and a refused second pause adds none.
  struct Case {
    std::vector<RecordingCommand> commands;
    std::vector<std::string> readings;
  };
  using C = RecordingCommand;
  // The third case begins with a refused resume that takes no reading, so pause gets 2000 and stop
  // 3000.
  const Case cases[] = {
      {{C::kPause, C::kResume}, {"audio.pause 2000", "audio.resume 3000"}},
      {{C::kPause, C::kPause, C::kResume}, {"audio.pause 2000", "audio.resume 3000"}},
      {{C::kResume, C::kPause, C::kStop}, {"audio.pause 2000", "audio.stop 3000"}},
      {{C::kPause, C::kResume, C::kPause, C::kResume},
       {"audio.pause 2000", "audio.resume 3000", "audio.pause 4000", "audio.resume 5000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.readings));
    TearDown();
    SetUp();
    reach(RecordingPhase::kRecording);
    log_.clear();
    // Refused commands are part of the cases, so their answers are ignored.
    for (C command : c.commands) (void)run(command);
    std::vector<std::string> audio;
    for (const auto& entry : log_.entries()) {
      // audio.wait carries no reading and is left out.
      if (entry.starts_with("audio.") && entry != "audio.wait") audio.push_back(entry);
    }
    EXPECT_EQ(audio, c.readings);
  }
}

TEST_F(RecordingStateTest, StopOfPreparedSessionCancelsWithoutFinalisation) {
  ASSERT_TRUE(controller_->prepare(config_));
  log_.clear();
  // The clock is read once, 1000, since prepare read none; the recorders stop with no tracker
  // stop, wait, window step or event.
  EXPECT_EQ(controller_->stop().value(), "Prepared recording cancelled");
  EXPECT_THAT(log_.entries(), ElementsAre("audio.stop 1000", "webcam.stop 1000", "capture.stop"));
}

TEST_F(RecordingStateTest, FailedCaptureStartLeavesIdle) {
  // Any failed start keeps its session folder recorded, but a screen the
  // desktop did not share: that take cannot be made, and an empty folder
  // would only stand in the library as a session.
  struct Case {
    const char* error;
    bool folder_kept;
  };
  const Case cases[] = {
      {"Invalid display index: 7", true},
      {"This desktop did not share its screen: the sharing dialog was cancelled. Start the recording again and "
       "choose a screen in the desktop's sharing dialog.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // recorders_ is shared with the fixture's controller, and the error stays set for the rest of
    // this test.
    recorders_->capture_error = c.error;
    // A separate controller and session cell per case, so the cell shows only this case's folder.
    auto cell = std::make_shared<SessionDirCell>();
    RecordingController::Options options;
    options.post_windows = [](WindowSteps) {};
    auto controller = RecordingController::create(recorders_, cell, options);
    auto result = controller->prepare(config_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(controller->phase(), RecordingPhase::kIdle);
    EXPECT_EQ(cell->get().has_value(), c.folder_kept);
    if (cell->get()) EXPECT_TRUE(std::filesystem::is_directory(*cell->get()));
    // The kept folder is the one entry under dir_; a dropped folder leaves dir_ empty.
    EXPECT_EQ(std::filesystem::is_empty(dir_), !c.folder_kept);
    // Capture starts first, and its failure ends the prepare before any audio start.
    EXPECT_THAT(log_.entries(), ::testing::Not(::testing::Contains(::testing::StartsWith("audio.start"))));
  }
}

TEST_F(RecordingStateTest, EncoderDeathEndsAsAStop) {
  reach(RecordingPhase::kRecording);
  // The controller has installed the handler by the time recording runs; calling it plays an
  // encoder death.
  ASSERT_TRUE(recorders_->failure_handler);
  recorders_->failure_handler("FFmpeg exited");
  ASSERT_TRUE(wait_for_stopped_event());
  EXPECT_THAT(log_.entries(), ::testing::Contains("event recording-stopping"));
  // A late second report, or a user stop afterwards, changes nothing.
  recorders_->failure_handler("again");
  // The death already took the controller back to idle.
  EXPECT_EQ(controller_->stop().error(), "No recording is running");
}

TEST(SpaceWatch, RoomToFinishWhatWasRecorded) {
  // Finishing copies the screen video once more, beside a reserve.
  struct Case {
    uint64_t available_mb, recorded_mb;
    bool running_out;
  };
  // Running out means fewer free megabytes than recorded ones plus a 64 MB reserve: 600 free for
  // 500 recorded leaves room (564 needed), 563 does not, and 63 with nothing recorded is already
  // short.
  for (const Case& c : {Case{1000, 0, false}, Case{64, 0, false}, Case{63, 0, true}, Case{600, 500, false},
                        Case{563, 500, true}, Case{0, 0, true}}) {
    SCOPED_TRACE(::testing::Message() << c.available_mb << " MB free, " << c.recorded_mb << " MB recorded");
    EXPECT_EQ(space_running_out(SpaceReading{c.available_mb << 20, c.recorded_mb << 20}), c.running_out);
  }
}

TEST_F(RecordingStateTest, ADiskFillingUpStopsTheRecordingAndTheStopSaysWhy) {
  for (RecordingPhase phase : {RecordingPhase::kRecording, RecordingPhase::kPaused}) {
    SCOPED_TRACE(static_cast<int>(phase));
    TearDown();
    SetUp();
    // 200 free for 100 recorded is above the 164 needed.
    set_space(200, 100);
    reach(phase);
    // About ten space checks at 10 ms pass without a stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(controller_->phase(), phase);  // room enough so far
    // 150 falls below 164, so a following check stops the recording, from recording and from
    // paused alike.
    set_space(150, 100);
    ASSERT_TRUE(wait_for_stopped_event());
    const auto entries = log_.entries();
    EXPECT_THAT(entries, ::testing::Contains("capture.stop"));
    EXPECT_THAT(entries, ::testing::Contains("event recording-stopping"));
    // The notice in the stop event names the free space that was read.
    EXPECT_THAT(stopped_event(), ::testing::HasSubstr(
                                     R"("notice":"Recording stopped: the disk holding the recording is almost full (150 MB free).)"));
    EXPECT_EQ(controller_->phase(), RecordingPhase::kIdle);
  }
}

TEST_F(RecordingStateTest, AnEncoderEndedByAFullDiskSaysSo) {
  struct Case {
    uint64_t available_mb;
    const char* notice;
  };
  // The same encoder death reads as a full disk when 0 MB are free, and otherwise names the
  // encoder's own report.
  for (const Case& c : {Case{0, "the disk holding the recording is full (0 MB free)"},
                        Case{5000, "the screen recorder ended unexpectedly (FFmpeg exited)"}}) {
    SCOPED_TRACE(c.notice);
    TearDown();
    SetUp();
    reach(RecordingPhase::kRecording);
    set_space(c.available_mb, 0);
    recorders_->failure_handler("FFmpeg exited");
    ASSERT_TRUE(wait_for_stopped_event());
    EXPECT_THAT(stopped_event(), ::testing::HasSubstr(c.notice));
  }
}

TEST_F(RecordingStateTest, ExitStopsARunningRecordingWithoutWindowsOrEvents) {
  reach(RecordingPhase::kPaused);
  log_.clear();
  controller_->stop_for_exit(std::chrono::seconds(5));
  EXPECT_EQ(controller_->phase(), RecordingPhase::kIdle);
  const auto entries = log_.entries();
  // Readings: start 1000, pause 2000, exit stop 3000; six recorder steps follow, with no window
  // step and no event.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(entries.begin(), entries.begin() + 2), ElementsAre("audio.stop 3000", "webcam.stop 3000"));
  EXPECT_THAT(std::vector<std::string>(entries.begin() + 2, entries.begin() + 4),
              ::testing::UnorderedElementsAre("tracker.stop", "capture.stop"));
  // Exit waits for the webcam, then the audio.
  EXPECT_THAT(std::vector<std::string>(entries.begin() + 4, entries.end()), ElementsAre("webcam.wait", "audio.wait"));
}

TEST_F(RecordingStateTest, ExitWaitsForARunningFinalisation) {
  reach(RecordingPhase::kStopping);
  // Frees the held webcam wait after 200 ms, well inside the 5 s exit budget, so stop_for_exit
  // must block until the finalisation ends.
  std::thread release([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    recorders_->release();
  });
  controller_->stop_for_exit(std::chrono::seconds(5));
  release.join();
  EXPECT_EQ(controller_->phase(), RecordingPhase::kIdle);
  EXPECT_TRUE(wait_for_stopped_event());
}

TEST_F(RecordingStateTest, CancellingAPreparedRecordingRemovesItsFolder) {
  reach(RecordingPhase::kPrepared);
  // Prepare made exactly one session folder in dir_.
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  const auto session = std::filesystem::directory_iterator(dir_)->path();
  // A file inside makes the folder non-empty, so the whole folder must go, not only an empty one.
  std::ofstream(session / "mic_track.wav") << "RIFF";
  auto answer = controller_->stop();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, kCancelledAnswer);
  EXPECT_EQ(controller_->phase(), RecordingPhase::kIdle);
  // The removal may finish on another thread after stop answers, so the test waits up to
  // kPatience.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::filesystem::exists(session) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(std::filesystem::exists(session));
  EXPECT_TRUE(std::filesystem::is_directory(dir_)) << "the storage folder above it stays";
}

TEST_F(RecordingStateTest, StartTakesTheEditorOffTheScreenBeforeTheStartInstantAndShowsTheBarAfterTheFirstFrame) {
  // A controller of its own, with clear_screen and sleep_for logging instead of acting.
  RecordingController::Options options;
  options.post_windows = [this](WindowSteps steps) { steps(windows_); };
  options.clock = [this] { return clock_ += 1000; };
  options.clear_screen = [this](const WindowPoster&) { log_.add("editor off the screen"); };
  options.sleep_for = [this](uint64_t ns) { log_.add(fmt::format("sleep {} ms", ns / 1'000'000)); };
  auto controller = RecordingController::create(recorders_, std::make_shared<SessionDirCell>(), options);
  config_.fps = 30;
  ASSERT_TRUE(controller->prepare(config_));
  log_.clear();
  // clear_screen stands where the main minimise was, no webcam begins since config_ names none,
  // and with no monitor set the bar is shown without a size or position step.
  ASSERT_TRUE(controller->start(config_));
  // Half of a 33 ms frame interval and 5 ms on each side of the start instant.
  EXPECT_THAT(log_.entries(), ::testing::ElementsAre("editor off the screen", "sleep 21 ms", "capture.begin 1000",
                                                     "audio.begin 1000", "tracker.start 1000", "sleep 21 ms",
                                                     "overlay show", "overlay on_top true", "event recording-started"));
  // This controller is not the fixture's, so it is stopped here.
  controller->stop_for_exit(std::chrono::seconds(5));
}

TEST_F(RecordingStateTest, TheFinishingIsReportedWhileAStoppedRecordingIsFinished) {
  // No finishing report while idle.
  EXPECT_FALSE(controller_->finishing());
  reach(RecordingPhase::kStopping);
  EXPECT_EQ(controller_->phase(), RecordingPhase::kStopping);
  // The finalisation thread reports its first step as it begins.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Polls until the step is filled in, for up to kPatience.
  while (controller_->finishing()->step.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto finishing = controller_->finishing();
  ASSERT_TRUE(finishing);
  EXPECT_EQ(finishing->step, "webcam");
  // The held webcam wait is the first step, and its progress is below zero.
  EXPECT_LT(finishing->progress, 0);
  recorders_->release();
  ASSERT_TRUE(wait_for_stopped_event());
  // Once the stopped event is sent, the report is gone and the phase is idle.
  EXPECT_FALSE(controller_->finishing());
  EXPECT_EQ(controller_->phase(), RecordingPhase::kIdle);
}

}  // namespace
}  // namespace tavlet::app
