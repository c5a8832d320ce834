/*
 * Shared test helpers. TempDirTest gives each test its own fresh folder and removes it afterwards,
 * and write_text and read_text move raw bytes in and out of files. make_video renders a real short
 * clip with FFmpeg, and fixed_tools builds MediaTools whose video length is a chosen constant.
 */
#pragma once
// A temporary folder per test and small session fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/child_process.h"
#include "project/media_tools.h"

namespace tavlet::project::testing {

namespace fs = std::filesystem;

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array, not
    // a literal.
    char pattern[] = "/tmp/tavlet_project_XXXXXX";
    dir_ = fs::path(mkdtemp(pattern));
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

inline void write_text(const fs::path& path, const std::string& text) {
  // Missing parent folders are created first, so tests can write nested session files in one call.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tiny real video (1 s, 64x36) made by FFmpeg.
inline void make_video(const fs::path& path) {
  fs::create_directories(path.parent_path());
  platform::SpawnOptions options;
  options.program = "ffmpeg";
  options.args = {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=10:duration=1",
                  "-pix_fmt", "yuv420p", "-c:v", "libx264", "file:" + path.string()};
  auto run = platform::run_to_completion(options, std::chrono::seconds(60));
  ASSERT_TRUE(run && run->status.success()) << (run ? run->stderr_text : run.error());
}

// Probe stand-in: a fixed length, or a failure when negative.
inline MediaTools fixed_tools(double duration_secs) {
  MediaTools tools;
  tools.video_duration = [duration_secs](const std::string&) -> Result<double> {
    // A negative length makes every probe fail, which lets tests reach the default-length paths.
    if (duration_secs < 0) return fail("Failed to parse duration");
    return duration_secs;
  };
  tools.ffmpeg_path = [] { return std::string("ffmpeg"); };
  return tools;
}

}  // namespace tavlet::project::testing
