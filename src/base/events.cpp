/*
 * Keeps the installed sink as a shared pointer that is swapped under a mutex. An emitter copies
 * the pointer under the lock and calls the sink outside it, so a slow sink never holds up
 * set_event_sink, and a replaced sink stays alive until its last call returns.
 */
#include "base/events.h"

#include <memory>
#include <mutex>

namespace tavlet {
namespace {

std::mutex sink_mutex;
std::shared_ptr<const EventSinkFn> current_sink;

}  // namespace

void set_event_sink(EventSinkFn sink) {
  auto next = std::make_shared<const EventSinkFn>(std::move(sink));
  std::lock_guard lock(sink_mutex);
  current_sink = std::move(next);
}

void emit_event(std::string_view name, const nlohmann::ordered_json& payload) {
  std::shared_ptr<const EventSinkFn> sink;
  {
    std::lock_guard lock(sink_mutex);
    sink = current_sink;
  }
  if (!sink || !*sink) return;
  (*sink)(std::string(name), payload.dump());
}

}  // namespace tavlet
