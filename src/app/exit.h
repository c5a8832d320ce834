#pragma once
// Every way the process ends after start-up: closing `main` and the command
// exit_app end it with code 0. Before it ends, the registered before-exit
// callbacks run (bounded in time; a running recording uses this to stop and
// finish its files) and every child process still running is ended, so no
// FFmpeg child outlives the program.
#include <chrono>
#include <functional>
#include <string_view>

namespace tavlet::app {

// How long the before-exit callbacks may take together before the process
// ends anyway.
inline constexpr std::chrono::milliseconds kBeforeExitBudget{8000};
// Grace between SIGTERM and SIGKILL for children still running at exit.
inline constexpr std::chrono::milliseconds kChildGrace{2000};

// Adds a callback run once on the exit path, in registration order, on a
// helper thread (so it must not wait for the GUI thread). Any thread.
void register_before_exit(std::function<void()> callback);

// Runs the before-exit callbacks within `budget`; returns false when they did
// not finish in time (they are abandoned, the process ends regardless).
bool run_before_exit_callbacks(std::chrono::milliseconds budget);

// True once the exit path has begun: work that is cut off by the exit (a
// child ended at exit) must not be taken for a failure and "repaired".
bool exit_under_way();

// The exit path: asks the application's event loop to end (when the handle is
// set), runs the before-exit callbacks, ends the children, flushes the standard
// streams and ends the process at once with `exit_code`.
[[noreturn]] void exit_process(int exit_code);

enum class WindowEvent { None, CloseRequested, Destroyed, Other };

// The window-event rule: `main` closing or being destroyed ends the process
// with code 0; every other event is ignored. GUI thread.
void on_window_event(std::string_view window_label, WindowEvent event);

}  // namespace tavlet::app
