#pragma once
// Keeping the program's own floating windows (the recorder bar and the frame)
// out of recordings. Marking a window puts it in a registry that the frame
// grabber reads before every grab: the rectangles a marked window covers are
// drawn again from what lies below it. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::capture {

// The native id of a top-level window (the X window id).
using NativeWindowId = uint64_t;

// Marks (exclude) or unmarks one window and writes one application-log line,
// "[SetWindowDisplayAffinity] HWND HWND(0x...) -> <outcome>". No result: a
// failure is only logged.
void set_capture_exclusion(NativeWindowId window, bool exclude);

// The step every caller goes through: the window labelled "main" is never
// touched; a window whose native id could not be obtained is skipped silently.
void apply_capture_exclusion(std::string_view label, std::optional<NativeWindowId> window, bool exclude);

// The windows marked now, in ascending order.
std::vector<NativeWindowId> excluded_windows();

// The outcome text of the log line on this display: "Ok(())" where the
// grabber can leave windows out, else "Err(<reason>)".
std::string capture_exclusion_outcome();

}  // namespace tavlet::capture
