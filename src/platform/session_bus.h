#pragma once
// The desktop's session bus, for the libraries in this process that connect to
// it themselves (the web engine asks it to keep the screen on while a video
// plays; the toolkit looks for a tray there). With no address in the
// environment, the bus library falls back to autolaunching one: it forks the
// process and runs a launcher on every new connection. The web engine makes a
// new connection at each play, and forking a process of this size stalls all
// its threads (a play began up to a second late), whether the launcher exists
// or not.
#include <optional>
#include <string>

namespace tavlet::platform {

// The address to use when the environment names none: the user's standard bus
// socket (where a bus of the user's session listens), so that a connection
// either finds that bus or fails at once. Nothing when `address` names a bus.
// `runtime_dir` is XDG_RUNTIME_DIR (null or empty when unset).
std::optional<std::string> fallback_session_bus_address(const char* address, const char* runtime_dir, unsigned uid);

// Puts the fallback into the environment when it applies; returns the address
// set. Call once at start-up, before any thread exists.
std::optional<std::string> settle_session_bus_address();

}  // namespace tavlet::platform
