#include "tools/ffmpeg_args.h"

namespace tavlet::tools {

std::string ffmpeg_file_arg(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  return "file:" + std::string(path);
}

std::string to_ffmpeg_path(std::string_view path) {
  const std::string url = ffmpeg_file_arg(path);
  // Level 1, the filter's option value: a bare ':' would end the value, '='
  // would turn the text before it into an option name, quotes and backslashes
  // are consumed, and white space at either end is trimmed.
  std::string value;
  for (char c : url) {
    switch (c) {
      case '\\': case '\'': case ':': case '=':
      case ' ': case '\t': case '\n': case '\r': case '\v': case '\f':
        value += '\\';
        break;
      default:
        break;
    }
    value += c;
  }
  // Level 2, the graph: inside the caller's single quotes every character is
  // literal except the quote itself, written as close-quote, \', open-quote.
  std::string graph;
  for (char c : value) {
    if (c == '\'') {
      graph += "'\\''";
    } else {
      graph += c;
    }
  }
  return graph;
}

}  // namespace tavlet::tools
