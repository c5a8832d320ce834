#pragma once
// Names the calling thread (shown by debuggers and `top -H`); at most 15
// characters are kept. Failures are ignored.
#include <string_view>

namespace tavlet::platform {

void set_current_thread_name(std::string_view name);

}  // namespace tavlet::platform
