#include "host/window_changes.h"

#include <QGuiApplication>
#include <QWindow>
#include <cmath>

#include "host/host_window.h"
#include "platform/window_map.h"

namespace tavlet::host {
namespace {

using json = nlohmann::ordered_json;

// The pair {"value": {"Logical": {a, b}}} (a bare {a, b} under "value" also serves).
std::optional<std::pair<double, double>> logical_pair(const json& args, const char* a, const char* b) {
  const auto value = args.find("value");
  if (value == args.end() || !value->is_object()) return std::nullopt;
  const json& inner = value->contains("Logical") ? (*value)["Logical"] : *value;
  if (!inner.is_object()) return std::nullopt;
  const auto first = inner.find(a);
  const auto second = inner.find(b);
  if (first == inner.end() || second == inner.end() || !first->is_number() || !second->is_number()) {
    return std::nullopt;
  }
  return std::pair{first->get<double>(), second->get<double>()};
}

std::optional<bool> flag_value(const json& args) {
  const auto value = args.find("value");
  if (value == args.end() || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// Changing the flags of a shown widget would hide it; the native window takes
// the new flags in place, and the widget is told of them without a rebuild.
void set_window_flag(HostWindow& window, Qt::WindowType flag, bool on) {
  const Qt::WindowFlags now = window.windowFlags();
  const Qt::WindowFlags wanted = on ? (now | flag) : (now & ~Qt::WindowFlags(flag));
  if (wanted == now) return;
  if (QWindow* native = window.windowHandle()) {
    window.overrideWindowFlags(wanted);
    native->setFlags(wanted);
  } else {
    window.setWindowFlags(wanted);
  }
}

}  // namespace

Status change_window(HostWindow& window, std::string_view name, const json& args) {
  if (name == "show") {
    if (!window.isVisible()) window.show();
    return ok();
  }
  if (name == "hide") {
    window.hide();
    return ok();
  }
  if (name == "unminimize") {
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    return ok();
  }
  if (name == "set_focus") {
    window.raise();
    window.activateWindow();
    return ok();
  }
  if (name == "set_size") {
    const auto size = logical_pair(args, "width", "height");
    if (!size) return fail("invalid args `value` for command `set_size`: expected a logical size");
    window.set_logical_size(static_cast<int>(std::lround(size->first)), static_cast<int>(std::lround(size->second)));
    return ok();
  }
  if (name == "set_position") {
    const auto place = logical_pair(args, "x", "y");
    if (!place) return fail("invalid args `value` for command `set_position`: expected a logical position");
    window.move(static_cast<int>(std::lround(place->first)), static_cast<int>(std::lround(place->second)));
    return ok();
  }
  if (name == "set_always_on_top" || name == "set_ignore_cursor_events") {
    const auto on = flag_value(args);
    if (!on) return fail("invalid args `value` for command `{}`: expected a boolean", name);
    set_window_flag(window, name == "set_always_on_top" ? Qt::WindowStaysOnTopHint : Qt::WindowTransparentForInput,
                    *on);
    return ok();
  }
  if (name == "start_dragging") {
    QWindow* native = window.windowHandle();
    if (native == nullptr) return fail("the window cannot be moved now");
    // The window manager moves the window from where Qt believes the pointer
    // is, which Qt derives from where it believes the window is. Under
    // openbox that belief can still be the corner (0,0) on a take's first
    // drag, and the bar then jumps by its whole distance from the corner: the
    // server's position is put right first.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      if (auto origin = platform::window_origin(static_cast<uint64_t>(window.winId()))) {
        const QPoint actual(origin->x, origin->y);
        if (native->position() != actual) native->setPosition(actual);
      }
    }
    if (!native->startSystemMove()) return fail("the window cannot be moved now");
    return ok();
  }
  return fail("plugin:window|{} is not supported by this host", name);
}

}  // namespace tavlet::host
