#pragma once
// Events to the pages. Any thread may emit; the host posts delivery to the GUI
// thread and returns at once, so emitting never waits for the GUI thread (the
// GUI thread joins recorder threads that emit). Before the host installs its
// sink, events are dropped.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavlet {

// Receives the event name and its payload as compact JSON text.
using EventSinkFn = std::function<void(std::string name, std::string payload_json)>;

// Installed once by the host at start-up.
void set_event_sink(EventSinkFn sink);

// Sends `name` with `payload` (null for events without payload) to every window.
void emit_event(std::string_view name, const nlohmann::ordered_json& payload = nullptr);

}  // namespace tavlet
