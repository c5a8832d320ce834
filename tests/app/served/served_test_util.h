#pragma once
// Shared by the served-command tests: a private temporary folder, generated
// media and a call through the dispatcher.
#include <chrono>
#include <filesystem>
#include <future>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "platform/child_process.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::served_test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavlet-served-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// An AppState with only the session cell: the served commands touch nothing else.
inline app::AppState session_only_state() {
  app::AppState state;
  state.current_session_dir = std::make_shared<app::SessionDirCell>();
  return state;
}

struct CallResult {
  bool ok = false;
  std::string text;  // compact JSON answer or the error text
};

// A command through the dispatcher, waiting for its one answer (some run on a worker).
inline CallResult call(app::AppState& state, const std::string& command, const std::string& args_json,
                       const std::string& window = "main") {
  auto answered = std::make_shared<std::promise<CallResult>>();
  auto future = answered->get_future();
  app::dispatch(state, app::CommandRequest{command, args_json, false, window},
                [answered](tavlet::Result<std::string> answer) {
                  answered->set_value({answer.has_value(), answer ? *answer : answer.error()});
                });
  if (future.wait_for(std::chrono::minutes(2)) != std::future_status::ready) return {false, "no answer"};
  return future.get();
}

// Runs FFmpeg with `args`; fails the test on a non-zero exit.
inline void run_ffmpeg(std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = tools::find_ffmpeg();
  options.args = {"-hide_banner", "-loglevel", "error", "-y"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.stderr_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, std::chrono::seconds(60));
  ASSERT_TRUE(run.has_value()) << run.error();
  ASSERT_TRUE(run->status.success()) << run->stderr_text;
}

inline std::string ffprobe_text(std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = tools::find_ffprobe();
  options.args = {"-v", "error"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, std::chrono::seconds(60));
  if (!run || !run->status.success()) return {};
  return run->stdout_text;
}

}  // namespace tavlet::served_test

namespace tavlet::served_test {

// HOME (and with it the Videos and projects folders) pointed at a test folder
// for the lifetime of the object.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  }
  ~ScopedHome() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  // $HOME/Videos/Tavlet, created.
  static std::string projects_folder(const std::string& home) {
    std::filesystem::create_directories(home + "/Videos/Tavlet");
    return home + "/Videos/Tavlet";
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tavlet::served_test
