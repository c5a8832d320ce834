#pragma once
// Runs one body on a fresh thread with a stack of a chosen size and waits for
// it. std::thread cannot choose its stack size; start-up builds its
// configuration on an 8 MiB stack.
#include <cstddef>
#include <functional>

#include "base/result.h"

namespace tavlet::platform {

// Calls `body` on a new thread whose stack is `stack_bytes` long and joins it.
// Fails (without running `body`) when the thread cannot be created, or when
// waiting for it fails; the text names the system error.
Status run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& body);

}  // namespace tavlet::platform
