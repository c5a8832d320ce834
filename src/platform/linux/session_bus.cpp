/*
 * Works out a session bus address when DBUS_SESSION_BUS_ADDRESS is unset or empty, pointing at the
 * bus socket under XDG_RUNTIME_DIR or else /run/user/<uid>, and exports it for later bus clients
 * in this process.
 */
#include "platform/session_bus.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace tavlet::platform {
namespace {

// A bus address value: bytes outside the optionally-escaped set are written
// as %XX.
std::string escape_address_value(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '/' || c == '\\' || c == '.' || c == '*';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      // Example: a space, byte 0x20, is written as %20 from its high and low nibbles, and hex
      // letters come out lowercase.
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> fallback_session_bus_address(const char* address, const char* runtime_dir, unsigned uid) {
  // A set, non-empty address is left alone; nullopt means nothing changed.
  if (address != nullptr && *address != '\0') return std::nullopt;
  const std::string folder =
      runtime_dir != nullptr && *runtime_dir != '\0' ? std::string(runtime_dir) : "/run/user/" + std::to_string(uid);
  return "unix:path=" + escape_address_value(folder + "/bus");
}

std::optional<std::string> settle_session_bus_address() {
  auto address = fallback_session_bus_address(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"),
                                              static_cast<unsigned>(getuid()));
  // The overwrite flag does no harm: a fallback exists only when the variable was unset or empty.
  if (address) setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
  return address;
}

}  // namespace tavlet::platform
