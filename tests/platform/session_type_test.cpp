// The display server a session runs, from its environment: Wayland sessions
// read the screen through the portal, everything else through X11.
#include <gtest/gtest.h>

#include <string>

#include "platform/session_type.h"

namespace tavlet::platform {
namespace {

TEST(SessionType, WaylandWhenEitherVariableSaysSo) {
  const struct {
    const char* wayland_display;
    const char* xdg_session_type;
    SessionType expected;
  } cases[] = {
      {nullptr, nullptr, SessionType::X11},
      {"", "", SessionType::X11},
      {nullptr, "x11", SessionType::X11},
      {nullptr, "tty", SessionType::X11},
      {"wayland-0", nullptr, SessionType::Wayland},
      {"wayland-1", "x11", SessionType::Wayland},  // a Wayland socket wins over a stale session type
      {nullptr, "wayland", SessionType::Wayland},
      {"", "wayland", SessionType::Wayland},
      {nullptr, "Wayland", SessionType::X11},  // the variable's values are lower case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.wayland_display ? c.wayland_display : "(unset)") + " | " +
                 (c.xdg_session_type ? c.xdg_session_type : "(unset)"));
    EXPECT_EQ(session_type_from(c.wayland_display, c.xdg_session_type), c.expected);
  }
}

}  // namespace
}  // namespace tavlet::platform
