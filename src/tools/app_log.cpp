#include "tools/app_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/known_folders.h"
#include "tools/setup_state.h"

namespace tavlet::tools {
namespace {

std::string local_time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  if (localtime_r(&now, &t) == nullptr) return "0000-00-00 00:00:00";
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min, t.tm_sec);
}

void append_line(const std::filesystem::path& file, std::string_view message) {
  // "e": close-on-exec. Unbuffered, so the line goes out in one write at the
  // file's current end, between whatever FFmpeg appends through its own handle.
  std::FILE* f = std::fopen(file.c_str(), "ae");
  if (f == nullptr) return;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::string line = fmt::format("[{}] {}\n", local_time_stamp(), message);
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

}  // namespace

void append_app_log_line(const std::optional<std::string>& folder, std::string_view message) {
  if (!folder || folder->empty()) return;
  const std::filesystem::path dir(*folder);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // a failure shows up as files that cannot open
  append_line(dir / "app_debug.log", message);
  append_line(dir / "ffmpeg_debug.log", message);
}

void app_log(std::string_view message) {
  if (!app_handle_stored()) return;
  append_app_log_line(platform::local_data_dir(), message);
}

}  // namespace tavlet::tools
