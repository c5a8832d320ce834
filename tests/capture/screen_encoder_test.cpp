// The screen encoder's command line per encoder and the failure texts.
#include "capture/screen_encoder.h"
#include "tools/exit_status_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "capture_test_support.h"

namespace tavlet::capture {
namespace {

// Every encoder shares the same input part and output part; only the options after the encoder
// name differ.
TEST(ScreenEncoder, ArgumentsPerEncoder) {
  // Raw yuv420p frames of the given size and rate come in on standard input; the filter drops
  // frame 0 and restarts timestamps at zero, so the stream begins with frame 1.
  const std::vector<std::string> head = {"-y", "-f", "rawvideo", "-pixel_format", "yuv420p", "-video_size", "1000x600",
                                         "-framerate", "30", "-i", "-", "-vf",
                                         "trim=start_frame=1,setpts=PTS-STARTPTS", "-c:v"};
  struct Case {
    std::string encoder;
    std::vector<std::string> options;
  };
  // Each hardware encoder has its own low-latency set; libx264 gets a software set with a 30-frame
  // keyframe gap, no B-frames and constant quality 22.
  const Case cases[] = {
      {"h264_nvenc", {"-preset", "p1", "-tune", "ull", "-rc", "cbr", "-pix_fmt", "yuv420p"}},
      {"h264_amf", {"-usage", "lowlatency", "-pix_fmt", "yuv420p"}},
      {"h264_qsv", {"-preset", "veryfast", "-pix_fmt", "yuv420p"}},
      {"libx264",
       {"-pix_fmt", "yuv420p", "-preset", "ultrafast", "-tune", "zerolatency", "-threads", "2", "-g", "30", "-bf", "0",
        "-crf", "22"}},
      {"h264_nvenc ", {"-pix_fmt", "yuv420p", "-preset", "ultrafast", "-tune", "zerolatency", "-threads", "2", "-g",
                       "30", "-bf", "0", "-crf", "22"}},  // names compare whole: anything else is the software set
  };
  // The expected line is head, encoder name, its options, then the colour tags and the tee output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoder);
    std::vector<std::string> expected = head;
    expected.push_back(c.encoder);
    expected.insert(expected.end(), c.options.begin(), c.options.end());
    // The matrix the frames were converted with, said in the stream.
    expected.insert(expected.end(), {"-colorspace", "smpte170m", "-color_range", "tv"});
    // Through the tee muxer: a fragmented MP4, each fragment (about a second)
    // on disk once complete, and the same packets as an ordinary MP4.
    for (const char* option : {"-flags", "+global_header", "-map", "0:v", "-f", "tee",
                               "[f=mp4:movflags=+frag_keyframe+empty_moov+default_base_moof:frag_duration=1000000:"
                               "flush_packets=1]/videos/s/raw_screen.recording.mp4|[f=mp4]/videos/s/raw_screen.mp4.part"}) {
      expected.push_back(option);
    }
    // Both output paths come from the caller unchanged: the recording fragment path first, then
    // the .part path.
    EXPECT_EQ(screen_encoder_args(1000, 600, 30, c.encoder, "/videos/s/raw_screen.recording.mp4",
                                  "/videos/s/raw_screen.mp4.part"),
              expected);
  }
}

// Quoting doubles each backslash and wraps the path in double quotes; a path without backslashes
// is only wrapped.
TEST(ScreenEncoder, FailureTexts) {
  EXPECT_EQ(quoted_path("C:\\Tools\\ffmpeg.exe"), R"("C:\\Tools\\ffmpeg.exe")");
  EXPECT_EQ(quoted_path("/usr/bin/ffmpeg"), R"("/usr/bin/ffmpeg")");
  // Exit status text nests the status twice, as code 1 and code 0 show.
  EXPECT_EQ(tools::exit_status_text({1, 0}), "ExitStatus(ExitStatus(1))");
  EXPECT_EQ(tools::exit_status_text({0, 0}), "ExitStatus(ExitStatus(0))");
  // With -1 as the first field, the second is reported as a signal number.
  EXPECT_EQ(tools::exit_status_text({-1, 9}), "ExitStatus(ExitStatus(signal: 9))");
  // An OS error renders its code, a kind name and the system message, here for codes 2 and 13.
  EXPECT_EQ(render_os_error(2), R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
  EXPECT_EQ(render_os_error(13), R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })");
}

// Both a bare name and an absolute path are accepted for a runnable program.
TEST(ScreenEncoder, ProgramLookUp) {
  EXPECT_TRUE(check_program_runnable("sh"));
  EXPECT_TRUE(check_program_runnable("/bin/sh"));
  auto missing = check_program_runnable("/nonexistent/ffmpeg");
  ASSERT_FALSE(missing);
  // A missing absolute path fails with exactly the code-2 text, so callers can show it unchanged.
  EXPECT_EQ(missing.error(), render_os_error(2));
  EXPECT_FALSE(check_program_runnable("no-such-program-anywhere"));
  // An unknown bare name and an empty name both fail.
  EXPECT_FALSE(check_program_runnable(""));
  TempDir dir;
  write_text(dir.path() + "/plain-file", "not a program");
  // The owner keeps read and write but no one may execute, so the check must fail with the code-13
  // text.
  std::filesystem::permissions(dir.path() + "/plain-file", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto not_executable = check_program_runnable(dir.path() + "/plain-file");
  ASSERT_FALSE(not_executable);
  EXPECT_EQ(not_executable.error(), render_os_error(13));
}

}  // namespace
}  // namespace tavlet::capture
