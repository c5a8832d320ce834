// The window permission tables: what each window's page may ask of the page
// host's facilities, and the refusal text for everything else.
#include <gtest/gtest.h>

#include <string>

#include "host/permissions.h"

namespace tavlet::host {
namespace {

struct Case {
  const char* command;
  const char* window;
  bool allowed;
};

// Runs one test per row of cases().
class FacilityPermission : public ::testing::TestWithParam<Case> {};

TEST_P(FacilityPermission, FollowsTheTables) {
  const Case& c = GetParam();
  SCOPED_TRACE(std::string(c.command) + " from " + c.window);
  // True here. The foreign-page test below passes false and expects every request to be refused.
  const Status result = check_facility_permission(c.command, c.window, true);
  EXPECT_EQ(result.has_value(), c.allowed);
  if (!c.allowed && !result) {
    // The refusal names the command, for example "Command plugin:window|close not allowed by ACL".
    EXPECT_EQ(result.error(), "Command " + std::string(c.command) + " not allowed by ACL");
  }
}

// The recorder bar's own window requests.
constexpr const char* kBarChanges[] = {
    "plugin:window|set_size", "plugin:window|set_position", "plugin:window|show", "plugin:window|hide",
    "plugin:window|set_always_on_top", "plugin:window|set_ignore_cursor_events", "plugin:window|start_dragging",
};

// The editor's own: bringing itself back after a recording that did not start.
constexpr const char* kMainChanges[] = {"plugin:window|unminimize", "plugin:window|show", "plugin:window|set_focus"};

// The bar's changes are allowed only from overlay and the editor's only from main. Listed changes
// are refused from main, then the mixed rows below are added.
std::vector<Case> cases() {
  std::vector<Case> all;
  for (const char* change : kBarChanges) all.push_back({change, "overlay", true});
  for (const char* change : kMainChanges) all.push_back({change, "main", true});
  for (const char* change : {"plugin:window|set_size", "plugin:window|set_position", "plugin:window|hide",
                             "plugin:window|set_always_on_top", "plugin:window|start_dragging",
                             "plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|close"}) {
    all.push_back({change, "main", false});
  }
  const std::vector<Case> others = {
      // The frame may only make itself click-through.
      {"plugin:window|set_ignore_cursor_events", "recording_border", true},
      {"plugin:window|show", "recording_border", false},
      {"plugin:window|set_size", "recording_border", false},
      {"plugin:window|current_monitor", "recording_border", false},
      {"plugin:event|listen", "recording_border", false},
      // Reading requests stay granted to main and overlay.
      {"plugin:window|current_monitor", "overlay", true},
      {"plugin:window|primary_monitor", "overlay", true},
      {"plugin:window|scale_factor", "main", true},
      {"plugin:dialog|open", "overlay", true},
      {"plugin:fs|exists", "main", true},
      {"plugin:opener|reveal_item_in_dir", "main", true},
      // Every other change stays refused, for every window.
      {"plugin:window|close", "overlay", false},
      {"plugin:window|minimize", "overlay", false},
      {"plugin:window|set_focus", "overlay", false},
      {"plugin:window|set_title", "overlay", false},
      {"plugin:window|set_decorations", "overlay", false},
      {"plugin:window|start_resize_dragging", "overlay", false},
      {"plugin:window|set_ignore_cursor_events", "main", false},
      {"plugin:webview|create_webview_window", "main", false},
      {"plugin:webview|create_webview_window", "overlay", false},
      {"plugin:opener|open_path", "main", false},
      {"plugin:fs|write_file", "overlay", false},
      {"plugin:window|show", "some_other_window", false},
      {"plugin:window|unknown", "main", false},
  };
  // The mixed rows are appended after the generated ones.
  all.insert(all.end(), others.begin(), others.end());
  return all;
}

// cases() is evaluated once, when the suite is registered.
INSTANTIATE_TEST_SUITE_P(Tables, FacilityPermission, ::testing::ValuesIn(cases()));

TEST(FacilityPermissionOrigin, AForeignPageIsGrantedNothing) {
  for (const char* command : {"plugin:window|show", "plugin:window|current_monitor", "plugin:dialog|open"}) {
    for (const char* window : {"main", "overlay", "recording_border"}) {
      SCOPED_TRACE(std::string(command) + " from " + window);
      EXPECT_FALSE(check_facility_permission(command, window, false).has_value());
    }
  }
}

TEST(FacilityPermissionTables, TheSharedTableHoldsNoWindowChange) {
  // No name in the shared table may count as a window change, so no change is granted through it.
  for (std::string_view name : granted_facility_commands()) {
    EXPECT_FALSE(is_window_change(name)) << name;
  }
  for (const char* change : kBarChanges) EXPECT_TRUE(is_window_change(change)) << change;
  for (const char* change : kMainChanges) EXPECT_TRUE(is_window_change(change)) << change;
  // A monitor query is a read, not a change.
  EXPECT_FALSE(is_window_change("plugin:window|current_monitor"));
}

}  // namespace
}  // namespace tavlet::host
