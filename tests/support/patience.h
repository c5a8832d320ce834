#pragma once

#include <chrono>

namespace tavlet::testing_support {

// The bound of a wait that returns as soon as what it waits for holds: two
// busy cores take many times a quiet machine's time, and a generous bound
// costs a passing test nothing. Waits for something that must NOT happen keep
// their own short bounds.
inline constexpr std::chrono::seconds kPatience{60};

}  // namespace tavlet::testing_support
