#pragma once
// The full path of the running executable ('/' separators); nothing when it
// cannot be determined. Any thread.
#include <optional>
#include <string>

namespace tavlet::platform {

std::optional<std::string> executable_path();

}  // namespace tavlet::platform
