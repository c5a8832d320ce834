#pragma once
// The system's font files, found the way the web engine finds them, so text
// drawn natively uses the very font the page's canvas used for the same name.
#include <optional>
#include <string>
#include <string_view>

namespace tavlet::platform {

// The file of the font the system picks for a generic family or a family
// name ("monospace", "sans-serif") at a CSS weight (400 normal, 700 bold).
// Nothing when no font can be found. Safe from any thread.
std::optional<std::string> font_file(std::string_view family, int weight);

}  // namespace tavlet::platform
