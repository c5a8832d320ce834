/*
 * Gives the recording tests an AppHandle that keeps no windows. Each window operation writes the
 * line "label operation" into the shared CallLog and answers whether the label is in the public
 * windows list. Tests edit that list and the two monitor fields directly to shape what the code
 * under test sees. Work posted for the GUI runs inline on the caller's thread, so its effects are
 * in the log before the post returns.
 */
#pragma once
// A stand-in window host for the recording tests, logging into a CallLog.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/startup.h"
#include "app/recording/recording_fakes.h"

namespace tavlet::app::testing {

// Window host that runs posted steps at once and logs each operation.
class FakeWindows final : public AppHandle {
 public:
  explicit FakeWindows(CallLog& log) : log_(log) {}

  // Removing a label here makes operations on it answer false, but they are still logged.
  std::vector<std::string> windows = {"main", "overlay", "recording_border"};
  // Answered as-is by primary_monitor and current_monitor whatever label is asked; both stay empty
  // unless a test sets them.
  std::optional<MonitorInfo> primary;
  std::optional<MonitorInfo> current;

  bool has_window(std::string_view label) const override {
    for (const auto& w : windows) {
      if (w == label) return true;
    }
    return false;
  }
  bool show_window(std::string_view l) override { return op("show", l); }
  bool hide_window(std::string_view l) override { return op("hide", l); }
  bool focus_window(std::string_view l) override { return op("focus", l); }
  bool minimize_window(std::string_view l) override { return op("minimize", l); }
  bool unminimize_window(std::string_view l) override { return op("unminimize", l); }
  bool set_window_title(std::string_view l, std::string_view title) override {
    return op(fmt::format("title \"{}\"", title), l);
  }
  bool set_window_always_on_top(std::string_view l, bool on) override { return op(fmt::format("on_top {}", on), l); }
  // For example, a call with overlay, 640 and 360 logs "overlay size 640 360". fmt writes bools as
  // true or false, so on_top logs "on_top true".
  bool set_window_size(std::string_view l, double w, double h) override { return op(fmt::format("size {} {}", w, h), l); }
  bool set_window_position(std::string_view l, double x, double y) override {
    return op(fmt::format("position {} {}", x, y), l);
  }
  std::optional<MonitorInfo> primary_monitor(std::string_view) const override { return primary; }
  std::optional<MonitorInfo> current_monitor(std::string_view) const override { return current; }
  // No `override`: the query joins the interface later in some builds.
  std::optional<uint64_t> native_window_id(std::string_view) const { return std::nullopt; }
  void request_exit(int) override {}
  void post_to_gui(std::function<void()> work) override { work(); }

 private:
  // Logs before checking the label, so calls on unknown windows still show up in the log.
  bool op(std::string what, std::string_view label) {
    log_.add(fmt::format("{} {}", label, what));
    return has_window(label);
  }
  CallLog& log_;
};

}  // namespace tavlet::app::testing
