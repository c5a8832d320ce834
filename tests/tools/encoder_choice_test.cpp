/*
 * Tests the hardware encoder choice against a fake ffmpeg script that records each call and
 * accepts only the listed encoders. Preference order is NVENC, AMF, QSV, then software libx264,
 * which is never probed. EncoderChoiceCell probes once, prints one message and caches the answer,
 * even when several threads ask at once. The process-wide preferred_encoder keeps one answer for
 * good.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tool_test_support.h"
#include "tools/encoder_choice.h"

namespace tavlet::tools {
namespace {

// A stand-in ffmpeg that logs each call's arguments as one line and succeeds
// only for the encoders listed in `accepted` (one per line).
std::string fake_ffmpeg(const test::TempDir& dir, const std::string& accepted) {
  test::write_file(dir.path() / "accepted.txt", accepted);
  // The script records "$*", sleeps 50 ms so concurrent callers overlap, takes the value after
  // -c:v, and succeeds only when grep -qx finds that exact line in accepted.txt.
  return test::write_script(dir.path() / "ffmpeg",
                            "echo \"$*\" >> '" + dir.str("calls.txt") +
                                "'\n"
                                "sleep 0.05\n"
                                "while [ $# -gt 0 ]; do [ \"$1\" = -c:v ] && enc=$2; shift; done\n"
                                "grep -qx \"$enc\" '" + dir.str("accepted.txt") + "'");
}

// Counts newlines, which is one per logged call or printed message.
size_t line_count(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(EncoderChoice, FirstWorkingHardwareEncoderInOrderOfPreference) {
  struct Case {
    const char* accepted;
    const char* chosen;
    size_t trials;
    const char* message;
  };
  // The trial count shows how far down the order the search went. With only libx264 accepted, the
  // three hardware probes fail and libx264 is returned without a fourth call.
  const Case cases[] = {
      {"h264_nvenc\nh264_qsv\n", "h264_nvenc", 1, "[bin_finder] Detected hardware support for Nvidia NVENC (h264_nvenc)\n"},
      {"h264_amf\nh264_qsv\n", "h264_amf", 2, "[bin_finder] Detected hardware support for AMD AMF (h264_amf)\n"},
      {"h264_qsv\n", "h264_qsv", 3, "[bin_finder] Detected hardware support for Intel QSV (h264_qsv)\n"},
      {"libx264\n", "libx264", 3, "[bin_finder] No hardware encoders detected. Falling back to software libx264\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    test::TempDir dir("fakeffmpeg");
    EncoderChoiceCell cell(fake_ffmpeg(dir, c.accepted));
    testing::internal::CaptureStdout();
    EXPECT_EQ(cell.get(), c.chosen);
    // The second call must add neither a probe nor a message, which the stdout and calls.txt
    // checks confirm.
    EXPECT_EQ(cell.get(), c.chosen);  // cached: no further trial, no further message
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(line_count(test::read_file(dir.path() / "calls.txt")), c.trials);
  }
}

TEST(EncoderChoice, TrialArgumentsAreExact) {
  test::TempDir dir("fakeffmpeg");
  EXPECT_TRUE(probe_encoder(fake_ffmpeg(dir, "h264_qsv\n"), "h264_qsv"));
  // One 64x64 black frame encoded to the null muxer.
  EXPECT_EQ(test::read_file(dir.path() / "calls.txt"),
            "-y -f lavfi -i color=c=black:s=64x64 -frames:v 1 -c:v h264_qsv -f null -\n");
}

// Eight first callers share one detection: one message and three probes (NVENC and AMF fail, QSV
// succeeds).
TEST(EncoderChoice, ConcurrentFirstCallersShareOneDetection) {
  test::TempDir dir("fakeffmpeg");
  EncoderChoiceCell cell(fake_ffmpeg(dir, "h264_qsv\n"));
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  testing::internal::CaptureStdout();
  for (auto& s : seen) threads.emplace_back([&cell, &s] { s = cell.get(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(line_count(testing::internal::GetCapturedStdout()), 1u);
  for (const auto& s : seen) EXPECT_EQ(s, "h264_qsv");
  EXPECT_EQ(line_count(test::read_file(dir.path() / "calls.txt")), 3u);
}

// When the binary cannot be run, every probe fails and the choice is libx264.
TEST(EncoderChoice, MissingFfmpegFallsBackToSoftware) {
  EncoderChoiceCell cell("/nonexistent/ffmpeg");
  testing::internal::CaptureStdout();
  EXPECT_EQ(cell.get(), "libx264");
  testing::internal::GetCapturedStdout();
}

TEST(EncoderChoice, TheProcessChoiceIsTheDetectionsAnswerDecidedOnce) {
  // Whatever this machine's hardware: the process keeps the answer the
  // detection gives here, one of the four, and never asks again.
  testing::internal::CaptureStdout();
  const std::string& chosen = preferred_encoder();
  // A fresh detection on this machine must agree with the kept answer.
  const std::string again = detect_hw_encoder();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(chosen == "h264_nvenc" || chosen == "h264_amf" || chosen == "h264_qsv" || chosen == "libx264") << chosen;
  EXPECT_EQ(chosen, again);
  testing::internal::CaptureStdout();
  // Later calls return the same object and print nothing.
  EXPECT_EQ(&preferred_encoder(), &chosen);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tavlet::tools
