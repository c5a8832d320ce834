// The session bus address used when the environment names none: the user's
// standard socket, never the bus library's autolaunch.
#include <gtest/gtest.h>

#include "platform/session_bus.h"

namespace tavlet::platform {
namespace {

TEST(SessionBus, FallsBackToTheUsersStandardSocketOnlyWhenNoAddressIsGiven) {
  const struct {
    const char* address;
    const char* runtime_dir;
    std::optional<std::string> expected;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", "/run/user/1000", std::nullopt},
      {"unix:abstract=/tmp/dbus-x", nullptr, std::nullopt},
      {nullptr, "/run/user/1000", "unix:path=/run/user/1000/bus"},
      {"", "/run/user/1000", "unix:path=/run/user/1000/bus"},
      {nullptr, nullptr, "unix:path=/run/user/1234/bus"},
      {nullptr, "", "unix:path=/run/user/1234/bus"},
      // Address syntax: ',', ';', '=' and spaces would break the value.
      {nullptr, "/home/u/run time,a=b;c", "unix:path=/home/u/run%20time%2ca%3db%3bc/bus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " | " + (c.runtime_dir ? c.runtime_dir : "(unset)"));
    EXPECT_EQ(fallback_session_bus_address(c.address, c.runtime_dir, 1234), c.expected);
  }
}

}  // namespace
}  // namespace tavlet::platform
