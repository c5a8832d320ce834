#include "base/log.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace tavlet {

void write_log_line(bool to_stderr, std::string_view tag, std::string_view message) {
  std::string line;
  line.reserve(tag.size() + message.size() + 4);
  if (!tag.empty()) {
    line += '[';
    line += tag;
    line += "] ";
  }
  line += message;
  line += '\n';
  // One write(2) per line: atomic for pipes up to PIPE_BUF and never torn by stdio buffering.
  const int fd = to_stderr ? STDERR_FILENO : STDOUT_FILENO;
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace tavlet
