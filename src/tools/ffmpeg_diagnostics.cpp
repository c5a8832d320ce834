/*
 * Summarizes FFmpeg error output by scanning line by line for the first trimmed line that is
 * neither blank nor a progress line.
 */
#include "tools/ffmpeg_diagnostics.h"

namespace tavlet::tools {
namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // Ends at the last non-space character; an all-space string has already returned empty above.
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// The first line that says something: not blank and not a progress line.
std::optional<std::string_view> first_diagnostic_line(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // A last line without '\n' is still taken, and the loop ends after it.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.starts_with("frame=") || line.starts_with("size=")) continue;
    return line;
  }
  return std::nullopt;
}

}  // namespace

std::string summarize_ffmpeg_stderr(std::string_view first, std::string_view second) {
  // The second text is consulted only when the first has no such line.
  if (auto line = first_diagnostic_line(first)) return std::string(*line);
  if (auto line = first_diagnostic_line(second)) return std::string(*line);
  return "no diagnostic output (see ffmpeg_debug.log)";
}

}  // namespace tavlet::tools
