#pragma once
// A home folder of its own with a projects folder, and the dispatcher to the
// real bodies: for the tests of what pages may make the program copy or write.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/dispatcher.h"

namespace tavlet::app::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlet_scope_XXXXXX";
    home_ = fs::path(::mkdtemp(pattern));
    // The projects folder follows HOME: $HOME/Videos/Tavlet.
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    root_ = home_ / "Videos" / "Tavlet";
    fs::create_directories(root_);
    write(home_ / ".ssh" / "id_rsa", "secret key");
    write(home_ / "victim.txt", "keep me");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  std::string call(const std::string& command, const std::string& args) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answered = promise->get_future();
    dispatch(state_, CommandRequest{command, args, false, "main"}, [promise](Result<std::string> answer) {
      promise->set_value(answer ? "ok:" + *answer : "err:" + answer.error());
    });
    // Generous: eight hours of events are read on a worker, and CI may have two busy cores.
    if (answered.wait_for(600s) != std::future_status::ready) return "none";
    return answered.get();
  }

  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // The import joins onto a 1920x1080 recording, like the ones the program makes.
  static void video(const fs::path& path) {
    fs::create_directories(path.parent_path());
    const std::string command = "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=1920x1080:rate=5 -t 1 "
                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -y '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static std::string q(const fs::path& path) { return "\"" + path.string() + "\""; }
  size_t entries_in_root() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_)) ++n;
    return n;
  }

  AppState state_ = make_app_state();
  fs::path home_;
  fs::path root_;
};

}  // namespace tavlet::app::testing
