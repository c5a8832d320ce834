#pragma once
// Component logger: every progress line carries its bracketed component tag,
// e.g. Logger{"CaptureEngine"}.info("started") prints "[CaptureEngine] started".
// Lines go to standard output (errors to standard error), one write per line so
// lines of different threads never interleave.
#include <string_view>

#include <fmt/format.h>

namespace tavlet {

void write_log_line(bool to_stderr, std::string_view tag, std::string_view message);

struct Logger {
  std::string_view tag;

  template <class... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    write_log_line(false, tag, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    write_log_line(true, tag, fmt::format(format, std::forward<Args>(args)...));
  }
};

}  // namespace tavlet
