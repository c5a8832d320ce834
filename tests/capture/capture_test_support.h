#pragma once
// Helpers of the capture tests: temporary folders, small files, running the
// X and FFmpeg command-line tools through the child-process layer.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace tavlet::capture {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavlet-capture-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool have_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// Runs a tool to its end (30 s at most); the result holds its output.
inline platform::RunOutput run_tool(const std::string& program, std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = std::move(args);
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, std::chrono::seconds(30));
  if (!run) return platform::RunOutput{platform::ExitStatus{127, 0}, "", run.error(), false};
  return *run;
}

// A private X server for one test process, so that tests which repaint the
// root window or change the monitor layout never disturb tests running beside
// them on the shared display. Points DISPLAY at itself while it lives.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::string& screen = "640x480x24", std::vector<std::string> extra_args = {}) {
    platform::SpawnOptions options;
    options.program = "Xvfb";
    // -displayfd 1: the server picks a free display number and writes it to stdout.
    options.args = {"-displayfd", "1", "-screen", "0", screen, "+extension", "RANDR", "-nolisten", "tcp", "-noreset"};
    for (auto& arg : extra_args) options.args.push_back(std::move(arg));
    options.stdout_mode = platform::StdioMode::Pipe;
    auto child = platform::ChildProcess::spawn(options);
    if (!child) {
      error_ = child.error();
      return;
    }
    server_.emplace(std::move(*child));
    std::string number;
    std::byte byte{};
    while (number.size() < 16) {
      auto read = server_->read_stdout(std::span<std::byte>(&byte, 1));
      if (!read || *read == 0) break;
      char c = static_cast<char>(byte);
      if (c == '\n') break;
      number += c;
    }
    if (number.empty()) {
      error_ = "Xvfb did not report a display number";
      return;
    }
    if (const char* old = std::getenv("DISPLAY")) previous_ = old;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ready_ = true;
  }
  ~PrivateDisplay() {
    if (ready_) {
      if (previous_) ::setenv("DISPLAY", previous_->c_str(), 1);
      else ::unsetenv("DISPLAY");
    }
    if (server_) {
      server_->kill(15);  // a clean exit removes the server's socket and lock file
      if (!server_->wait_for(std::chrono::seconds(3))) server_->kill();
    }
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }

 private:
  std::optional<platform::ChildProcess> server_;
  std::optional<std::string> previous_;
  std::string error_;
  bool ready_ = false;
};

}  // namespace tavlet::capture
