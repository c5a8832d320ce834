#pragma once
// How the logs write a child's exit: "ExitStatus(ExitStatus(1))" for exit code
// 1, "ExitStatus(ExitStatus(signal: 9))" for a child ended by a signal.
#include <string>

#include "platform/child_process.h"

namespace tavlet::tools {

std::string exit_status_text(const platform::ExitStatus& status);

}  // namespace tavlet::tools
