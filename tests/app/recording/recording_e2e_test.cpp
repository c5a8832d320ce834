// One real recording through the command table: the screen of the test X
// server, the microphone and the system audio of the test sound server, the
// real FFmpeg. Needs DISPLAY and PulseAudio (scripts/test starts both).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dispatcher.h"
#include "app/exit.h"
#include "app/recording/recording_controller.h"
#include "base/events.h"
#include "app/recording/media_checks.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Children of this process whose program is ffmpeg.
int ffmpeg_children() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names are processes; other /proc entries are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_text(entry.path().string() + "/stat");
    // The name is bounded by the last ')', since a program name may itself hold parentheses; a
    // stat line lacking either bracket is skipped.
    const size_t close = stat.rfind(')');
    const size_t open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != "ffmpeg") continue;
    // After ") " come the state and the parent's id.
    int ppid = 0;
    // close + 4 steps over the ')', a space, the one-letter state and the next space, landing on
    // the parent id.
    const char* p = stat.c_str() + close + 4;
    std::from_chars(p, stat.c_str() + stat.size(), ppid);
    if (ppid == ::getpid()) ++count;
  }
  return count;
}

bool sound_server_present() {
  // The sound server counts as present when pactl info runs and answers; run_tool yields no value
  // otherwise.
  return run_tool("pactl", {"info"}).has_value();
}

class RecordingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped rather than failed, so the suite still passes where no display or sound server runs.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY: the recording needs an X server";
    if (!sound_server_present()) GTEST_SKIP() << "no PulseAudio server: the recording needs one";
    // The process id keeps the folder apart from other runs; a leftover from an earlier run with
    // the same id is removed first.
    root_ = fs::temp_directory_path() / fmt::format("tavlet_rec_e2e_{}", ::getpid());
    fs::remove_all(root_);
    set_event_sink([this](std::string name, std::string payload) {
      // Timer ticks arrive all through the recording and are left out, so the event order can be
      // compared exactly.
      if (name == "timer-tick") return;
      std::lock_guard lock(mutex_);
      events_.push_back(name);
      // The events come from other threads, hence the lock; each promise lets the test thread wait
      // for its event.
      if (name == "recording-stopped") {
        stopped_payload_ = payload;
        stopped_.set_value();
      }
      if (name == "session-finished") {
        finished_payload_ = payload;
        finished_.set_value();
      }
    });
    state_ = make_app_state();
  }
  void TearDown() override {
    // The sink is cleared before the fixture goes, since the sink captures this.
    set_event_sink(nullptr);
    fs::remove_all(root_);
  }

  Result<nlohmann::json> call(const std::string& command, const std::string& args = "{}") {
    // The promise is shared with the callback so it stays alive however late the answer comes; the
    // caller gives up after 30 seconds.
    auto answered = std::make_shared<std::promise<Result<std::string>>>();
    auto future = answered->get_future();
    dispatch(state_, CommandRequest{command, args, false, "main"},
             [answered](Result<std::string> answer) { answered->set_value(std::move(answer)); });
    if (future.wait_for(30s) != std::future_status::ready) return fail("{} did not answer", command);
    auto answer = future.get();
    // A failed command keeps its error text; a successful answer is parsed as JSON.
    if (!answer) return std::unexpected(answer.error());
    return nlohmann::json::parse(*answer);
  }

  std::string config_args() const {
    // The project name returns as the session folder's prefix with its space made an underscore,
    // End_to_end_, as the first test checks.
    nlohmann::json config = {{"source_id", "display_0"}, {"mic_device_id", "default_mic"}, {"system_audio", true},
                             {"webcam_device_id", nullptr}, {"fps", 20}, {"output_path", root_.string()},
                             {"project_name", "End to end"}};
    return nlohmann::json{{"config", config}}.dump();
  }

  fs::path root_;
  AppState state_;
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::string stopped_payload_;
  std::promise<void> stopped_;
  std::string finished_payload_;
  std::promise<void> finished_;
};

TEST_F(RecordingEndToEnd, PreparePauseResumeStopGivesAMixedSession) {
  auto prepared = call("prepare_recording", config_args());
  ASSERT_TRUE(prepared) << prepared.error();
  const std::string dir = prepared->get<std::string>();
  EXPECT_THAT(dir, ::testing::StartsWith(root_.string() + "/End_to_end_"));
  // Preparing already runs the capture engine, with one FFmpeg child, before start is called.
  EXPECT_TRUE(state_.capture_engine->is_active());
  EXPECT_EQ(ffmpeg_children(), 1);

  ASSERT_TRUE(call("start_recording", config_args()));
  // Two seconds recorded, one paused, two more: the stopped event reports 4 seconds, so the paused
  // second is not counted.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(call("pause_recording").value(), "recording_paused");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(call("resume_recording").value(), "recording_resumed");
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(call("stop_recording").value(), "Recording stopped, processing in background");
  // Auto-repeat of a stop key: the second stop changes nothing.
  EXPECT_EQ(call("stop_recording").error(), "The recording is stopping");

  // The session is announced with its raw video at once; the mixed video follows.
  ASSERT_EQ(stopped_.get_future().wait_for(60s), std::future_status::ready);
  ASSERT_EQ(finished_.get_future().wait_for(60s), std::future_status::ready);
  {
    std::lock_guard lock(mutex_);
    EXPECT_THAT(events_, ::testing::ElementsAre("recording-started", "recording-paused", "recording-resumed",
                                                "recording-stopping", "session-mixing", "recording-stopped",
                                                "session-finished"));
    EXPECT_EQ(stopped_payload_, nlohmann::ordered_json({{"duration_secs", 4},
                                                        {"session_dir", dir},
                                                        {"video_path", dir + "/raw_screen.mp4"}})
                                    .dump());
    EXPECT_EQ(finished_payload_,
              nlohmann::ordered_json({{"session_dir", dir}, {"video_path", dir + "/muxed_screen.mp4"}}).dump());
  }
  const std::string raw = dir + "/raw_screen.mp4";
  const std::string muxed = dir + "/muxed_screen.mp4";
  // The fragmented recording became the ordinary MP4 and is gone.
  EXPECT_FALSE(fs::exists(dir + "/raw_screen.recording.mp4"));
  // Equal video stream digests: the mixed file carries the screen video unchanged and only adds
  // the audio.
  EXPECT_EQ(video_stream_md5(muxed), video_stream_md5(raw));
  const auto audio = probe_audio(muxed);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->codec, "aac");
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->sample_rate, 48000);
  const auto video_s = probe_video_duration(muxed);
  ASSERT_TRUE(video_s);
  // Audio and video lengths agree within 0.1 s, and both match the 4 recorded seconds within 0.2
  // s.
  EXPECT_NEAR(audio->duration_s, *video_s, 0.1);
  EXPECT_NEAR(*video_s, 4.0, 0.2);

  const auto manifest = nlohmann::ordered_json::parse(read_text(dir + "/capture_manifest.json"));
  ASSERT_TRUE(manifest.is_object());
  // The manifest is read keeping key order, so webcam_delay_ms must be its last key.
  EXPECT_EQ(std::prev(manifest.end()).key(), "webcam_delay_ms");
  EXPECT_TRUE(fs::is_regular_file(dir + "/tracking_events.json"));
  // Once the session is finished, no FFmpeg child of this process is left.
  EXPECT_EQ(ffmpeg_children(), 0);
}

TEST_F(RecordingEndToEnd, ExitDuringARecordingCompletesTheScreenVideo) {
  auto prepared = call("prepare_recording", config_args());
  ASSERT_TRUE(prepared) << prepared.error();
  const std::string dir = prepared->get<std::string>();
  ASSERT_TRUE(call("start_recording", config_args()));
  std::this_thread::sleep_for(1500ms);

  // What closing `main` runs before the process ends.
  EXPECT_TRUE(run_before_exit_callbacks(kBeforeExitBudget));
  // The exit callbacks leave the controller idle with no FFmpeg left, and the 1.5 s taken become a
  // readable raw video over 0.5 s long.
  EXPECT_EQ(state_.recording->phase(), RecordingPhase::kIdle);
  EXPECT_EQ(ffmpeg_children(), 0);
  const auto seconds = probe_video_duration(dir + "/raw_screen.mp4");
  ASSERT_TRUE(seconds);
  EXPECT_GT(*seconds, 0.5);
  EXPECT_TRUE(fs::is_regular_file(dir + "/tracking_events.json"));
}

}  // namespace
}  // namespace tavlet::app
