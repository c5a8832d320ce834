#pragma once
// What the recording commands do to the windows `main` and `overlay`. Each
// step function runs on the GUI thread against the page host's window
// operations; a missing window skips its steps and a failed operation is
// ignored. The commands hand the steps to the GUI thread through a
// WindowPoster, so they never wait for it (an exit may be holding it).
#include <chrono>
#include <cstdint>
#include <functional>

#include "app/startup.h"

namespace tavlet::app {

inline constexpr std::string_view kPausedTitle = "\u23F8\uFE0F PAUSED \u2022 Tavlet";
inline constexpr std::string_view kProcessingTitle = "Tavlet \u2022 Processing Recording...";
inline constexpr std::string_view kIdleTitle = "Tavlet";

using WindowSteps = std::function<void(AppHandle&)>;
// Runs the steps on the GUI thread later, or drops them when there is no
// window host (tests, or before the setup step). Never waits.
using WindowPoster = std::function<void(WindowSteps)>;

// Posts to the process's application handle.
WindowPoster gui_window_poster();

// The recorder bar on the monitor it is on (the primary monitor when that is
// unknown): 320 x 44, centred, 60 px above the monitor's bottom edge. Nothing
// is moved when neither monitor is known.
void place_overlay_on_its_monitor(AppHandle& app);

void minimize_main_for_recording(AppHandle& app);

// How long a window manager gets to iconify `main` before it is hidden
// instead (without one, a minimise request changes nothing on the screen),
// and how long taking it off the screen may take in all. The limit is
// generous: the wait ends as soon as the window is gone, and a busy machine's
// window thread can take seconds to get to it; a later start is better than
// a take whose first frames show the editor.
inline constexpr std::chrono::milliseconds kIconifyWait{250};
inline constexpr std::chrono::milliseconds kLeaveScreenLimit{5000};

// Takes `main` off the screen before a recording's first frame: minimises it,
// hides it when no window manager iconified it within kIconifyWait, and
// returns once the display server no longer shows it, after kLeaveScreenLimit
// at most. Returns at once without a window host. Never called on the GUI
// thread; it waits for the posted steps only up to the limit.
void take_main_off_screen(const WindowPoster& post);

// The pause on each side of the start instant: grabs made while `main` was
// still on the screen are too old for the first frame, and the recorder bar
// shows only once the first frame has been taken. Half a frame interval (the
// first slot's freshness window) and a little more.
uint64_t first_frame_guard_ns(uint32_t fps);
void show_overlay_for_recording(AppHandle& app);  // place, exclude, show, on top
void show_paused_windows(AppHandle& app);         // paused title, overlay shown
void show_resumed_windows(AppHandle& app);        // idle title back, overlay shown
void show_stopping_windows(AppHandle& app);       // overlay hidden, main back with the processing title
void show_finished_windows(AppHandle& app);       // idle title

}  // namespace tavlet::app
