#pragma once
// Errors are values: a result or a human-readable error text. The text is what
// reaches the front end at the command boundary, so it is written for people.
#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace tavlet {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

// `return fail("Failed to open {}", path);` inside a function returning Result<T>.
template <class... Args>
std::unexpected<std::string> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(fmt::format(format, std::forward<Args>(args)...));
}

inline Status ok() { return {}; }

}  // namespace tavlet
