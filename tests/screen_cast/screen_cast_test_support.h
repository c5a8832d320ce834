#pragma once
// Reaching the suite's screen-cast portal (tests/support/fake_screen_cast_portal.py)
// on the private session bus: its control interface switches how it answers
// and tells what it was asked.
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace tavlet {

inline bool have_pipewire_env() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return bus != nullptr && *bus != '\0' && runtime != nullptr && *runtime != '\0';
}

class FakePortal {
 public:
  FakePortal() { sd_bus_open_user(&bus_); }
  ~FakePortal() { sd_bus_flush_close_unref(bus_); }
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  bool set_behaviour(const char* behaviour) { return call_void("SetBehaviour", "s", behaviour); }
  bool set_cursor_modes(uint32_t modes) { return call_void("SetCursorModes", "u", modes); }
  bool set_node_name(const char* name) { return call_void("SetNodeName", "s", name); }
  // Options of every SelectSources so far, oldest first.
  nlohmann::json selected_options() { return nlohmann::json::parse(call_string("SelectedOptions"), nullptr, false); }
  // The GlobalShortcuts interface (absent unless switched on).
  bool set_global_shortcuts(bool present) { return call_void("SetGlobalShortcuts", "b", present ? 1 : 0); }
  bool activate_shortcut(const char* id) { return call_void("ActivateShortcut", "s", id); }
  // The shortcuts of every BindShortcuts so far, oldest first.
  nlohmann::json bound_shortcuts() { return nlohmann::json::parse(call_string("BoundShortcuts"), nullptr, false); }
  // Global-shortcuts sessions open now; -1 when the portal did not answer.
  int shortcut_sessions() {
    if (bus_ == nullptr) return -1;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    uint32_t count = 0;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, kService, kPath, kControl, "ShortcutSessions", &error, &reply, "");
    if (r >= 0) r = sd_bus_message_read(reply, "u", &count);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return r >= 0 ? static_cast<int>(count) : -1;
  }

 private:
  static constexpr const char* kService = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kControl = "org.tavlet.FakeScreenCast";

  template <class T>
  bool call_void(const char* method, const char* signature, T value) {
    if (bus_ == nullptr) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_call_method(bus_, kService, kPath, kControl, method, &error, nullptr, signature, value);
    sd_bus_error_free(&error);
    return r >= 0;
  }

  std::string call_string(const char* method) {
    if (bus_ == nullptr) return {};
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::string out;
    if (sd_bus_call_method(bus_, kService, kPath, kControl, method, &error, &reply, "") >= 0) {
      const char* text = nullptr;
      if (sd_bus_message_read(reply, "s", &text) >= 0 && text != nullptr) out = text;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return out;
  }

  sd_bus* bus_ = nullptr;
};

}  // namespace tavlet
