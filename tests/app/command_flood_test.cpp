// A page that floods the asynchronous commands: the program must bound the
// work it starts, answer every request, and keep answering get_app_status.
#include "app/dispatcher.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/task_pools.h"
#include "audio/wav_writer.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

size_t thread_count() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

class CommandFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlet_flood_XXXXXX";
    dir_ = fs::path(::mkdtemp(pattern));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  AppState state_ = make_app_state();
  fs::path dir_;
};

TEST_F(CommandFlood, TwoHundredWaveformsRunOnABoundedPoolWhileStatusStaysPrompt) {
  {
    // 46 MB of 32-bit float samples, the size of a four-minute microphone track.
    auto wav = audio::WavWriter::create((dir_ / "mic_track.wav").string(), 1, 48'000);
    ASSERT_TRUE(wav) << wav.error();
    std::vector<float> second(48'000);
    for (size_t i = 0; i < second.size(); ++i) second[i] = (i % 100) / 200.0f;
    for (int s = 0; s < 240; ++s) ASSERT_TRUE(wav->append(second));
    ASSERT_TRUE(wav->finalize());
  }
  const size_t before = thread_count();

  constexpr int kCalls = 200;
  std::mutex mutex;
  std::vector<std::string> answers;
  std::promise<void> all_answered;
  const std::string args = R"({"dirPath":")" + dir_.string() + R"(","numPeaks":50})";
  for (int i = 0; i < kCalls; ++i) {
    dispatch(state_, CommandRequest{"get_audio_waveform", args, false, "main"}, [&](Result<std::string> answer) {
      std::lock_guard lock(mutex);
      answers.push_back(answer ? *answer : "err:" + answer.error());
      if (answers.size() == kCalls) all_answered.set_value();
    });
  }

  // While the flood is worked off, the status command is timed and the
  // threads are counted.
  auto done = all_answered.get_future();
  size_t most_threads = 0;
  auto slowest_status = Clock::duration::zero();
  int status_calls = 0;
  while (done.wait_for(20ms) != std::future_status::ready) {
    most_threads = std::max(most_threads, thread_count());
    const auto start = Clock::now();
    std::string status;
    dispatch(state_, CommandRequest{"get_app_status", "{}", false, "main"},
             [&](Result<std::string> answer) { status = answer ? *answer : answer.error(); });
    slowest_status = std::max(slowest_status, Clock::now() - start);
    EXPECT_TRUE(status.starts_with(R"({"is_recording":false)")) << status;
    ++status_calls;
    ASSERT_LT(status_calls, 10'000) << "the flood was not worked off";
  }
  EXPECT_GT(status_calls, 0);
  EXPECT_LT(slowest_status, 100ms);
  EXPECT_LE(most_threads, before + pool_capacity(TaskPool::kMedia));

  ASSERT_EQ(answers.size(), static_cast<size_t>(kCalls));
  EXPECT_TRUE(answers.front().starts_with("[")) << answers.front().substr(0, 80);
  for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());
}

TEST_F(CommandFlood, SmartTrimReadsAScriptNamedLikeAVideoAsNothing) {
  // A one-second tone, and a concat script under the video's name that lists
  // it ten thousand times: decoded as the script says, that is hours of audio.
  // The tone's name is no candidate of the trim's: only the script is.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=1 -f wav -y '" +
                         (dir_ / "tone.bin").string() + "'")
                            .c_str()),
            0);
  {
    std::ofstream script(dir_ / "raw_screen.mp4");
    script << "ffconcat version 1.0\n";
    for (int i = 0; i < 10'000; ++i) script << "file 'tone.bin'\n";
  }
  auto promise = std::make_shared<std::promise<std::string>>();
  auto answered = promise->get_future();
  const auto start = Clock::now();
  dispatch(state_, CommandRequest{"run_smart_trim", R"({"dirPath":")" + dir_.string() + R"("})", false, "main"},
           [promise](Result<std::string> answer) { promise->set_value(answer ? *answer : "err:" + answer.error()); });
  EXPECT_LT(Clock::now() - start, 100ms) << "the trim ran on the calling thread";
  ASSERT_EQ(answered.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(answered.get(), R"({"cuts":[],"total_trimmed_ms":0,"total_accelerated_ms":0,"segments_count":0})");
}

}  // namespace
}  // namespace tavlet::app
