// Files a page or a received session folder can plant where the program reads:
// nesting a hundred thousand levels deep, FIFOs, devices, the program's own
// pipes and links to them. Every command must answer, promptly, without
// crashing or reading without bound.
#include "app/dispatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlet_hostile_XXXXXX";
    dir_ = fs::path(::mkdtemp(pattern));
    ASSERT_EQ(::pipe(pipe_), 0);
  }
  void TearDown() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // "ok:<json>" or "err:<text>"; "hung" when no answer came within the time a
  // blocked read would have taken forever.
  std::string call(const std::string& command, const std::string& args) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answered = promise->get_future();
    auto worker = std::async(std::launch::async, [&, promise] {
      dispatch(state_, CommandRequest{command, args, false, "main"}, [promise](Result<std::string> answer) {
        promise->set_value(answer ? "ok:" + *answer : "err:" + answer.error());
      });
    });
    if (answered.wait_for(20s) != std::future_status::ready) {
      // The blocked thread cannot be joined; leave it rather than hang the run.
      new auto(std::move(worker));
      return "hung";
    }
    return answered.get();
  }

  fs::path fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  void link(const fs::path& target, const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
  }
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }
  std::string own_pipe() const { return "/proc/self/fd/" + std::to_string(pipe_[0]); }

  AppState state_ = make_app_state();
  fs::path dir_;
  int pipe_[2] = {-1, -1};
};

const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

TEST_F(HostileFiles, DeeplyNestedStoredFilesAreUnreadableNotFatal) {
  write(dir_ / "deep" / "project.tavletproj", kDeep);
  write(dir_ / "deep" / "tracking_events.json", kDeep);
  write(dir_ / "deep_object.json", R"({"scenes":)" + kDeep + "}");
  EXPECT_EQ(call("load_project_data", R"({"projectPath":)" + quoted(dir_ / "deep") + "}"),
            "err:Invalid project JSON format: JSON nests deeper than 256 levels");
  EXPECT_EQ(call("load_project_data", R"({"projectPath":)" + quoted(dir_ / "deep_object.json") + "}"),
            "err:Invalid project JSON format: JSON nests deeper than 256 levels");
  EXPECT_EQ(call("get_tracking_events", R"({"dirPath":)" + quoted(dir_ / "deep") + "}"), "ok:[]");
  // The process is still here and answers.
  EXPECT_EQ(call("log_nle_append", R"({"msg":"alive"})"), "ok:null");
}

TEST_F(HostileFiles, SpecialFilesAsProjectsAreRefusedWithoutBlocking) {
  fifo(dir_ / "fifo.tavletproj");
  link("/dev/zero", dir_ / "zero" / "project.tavletproj");
  link(own_pipe(), dir_ / "pipe" / "project.tavletproj");
  // Sparse: larger than anything the program writes, costs no disk.
  fs::create_directories(dir_ / "huge");
  { std::ofstream(dir_ / "huge" / "project.tavletproj"); }
  fs::resize_file(dir_ / "huge" / "project.tavletproj", 9ull << 30);

  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {own_pipe(), "'" + own_pipe() + "' is not a regular file"},
      {"/dev/zero", "'/dev/zero' is not a regular file"},
      {(dir_ / "fifo.tavletproj").string(), "'" + (dir_ / "fifo.tavletproj").string() + "' is not a regular file"},
      {(dir_ / "zero").string(), "'" + (dir_ / "zero" / "project.tavletproj").string() + "' is not a regular file"},
      {(dir_ / "pipe").string(), "'" + (dir_ / "pipe" / "project.tavletproj").string() + "' is not a regular file"},
      {(dir_ / "huge").string(),
       "'" + (dir_ / "huge" / "project.tavletproj").string() + "' is larger than 8589934592 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(call("load_project_data", R"({"projectPath":)" + quoted(c.path) + "}"),
              "err:Failed to read project file: " + c.error);
  }
}

TEST_F(HostileFiles, SpecialFilesAsTrackingAndAudioReadAsEmpty) {
  fifo(dir_ / "fifo" / "tracking_events.json");
  fifo(dir_ / "fifo" / "mic_track.wav");
  link("/dev/zero", dir_ / "zero" / "tracking_events.json");
  link("/dev/zero", dir_ / "zero" / "mic_track.wav");
  link("/dev/zero", dir_ / "zero" / "system_audio_track.wav");
  link(own_pipe(), dir_ / "pipe" / "tracking_events.json");
  link(own_pipe(), dir_ / "pipe" / "mic_track.wav");
  for (const char* session : {"fifo", "zero", "pipe"}) {
    SCOPED_TRACE(session);
    const std::string dir = quoted(dir_ / session);
    EXPECT_EQ(call("get_tracking_events", R"({"dirPath":)" + dir + "}"), "ok:[]");
    EXPECT_EQ(call("get_audio_waveform", R"({"dirPath":)" + dir + "}"), "ok:[]");
    // No audio to analyse: the empty proposal, not a wait on the FIFO.
    EXPECT_EQ(call("run_smart_trim", R"({"dirPath":)" + dir + "}"),
              R"(ok:{"cuts":[],"total_trimmed_ms":0,"total_accelerated_ms":0,"segments_count":0})");
  }
}

}  // namespace
}  // namespace tavlet::app
