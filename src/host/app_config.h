#pragma once
// The fixed application configuration: identity and the three windows. Built
// once at start-up on its own thread, read-only afterwards.
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::host {

struct WindowDefinition {
  std::string label;
  std::string page_path;  // inside the page scheme: "index.html" or "/"
  std::string title;
  int width = 800;        // logical pixels
  int height = 600;
  bool centered = false;
  bool resizable = true;
  bool visible = true;
  bool decorated = true;    // native frame and title bar
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
};

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  SemanticVersion parsed_version;
  std::string identifier;
  std::string authors;
  std::string description;
  std::vector<WindowDefinition> windows;  // creation order
};

// The configuration. The environment switch TAVLET_TEST_FAIL_CONFIG=1 makes
// it fail, so that tests can drive the exit path of a failed build.
Result<AppConfig> generate_context();

}  // namespace tavlet::host
