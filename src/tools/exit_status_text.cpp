/*
 * Formats a child's exit status for log lines.
 */
#include "tools/exit_status_text.h"

#include <fmt/format.h>

namespace tavlet::tools {

std::string exit_status_text(const platform::ExitStatus& status) {
  if (status.signal != 0) return fmt::format("ExitStatus(ExitStatus(signal: {}))", status.signal);
  // The code prints as unsigned, so -1 becomes 4294967295.
  return fmt::format("ExitStatus(ExitStatus({}))", static_cast<uint32_t>(status.code));
}

}  // namespace tavlet::tools
