// Start-up: the recorder bar placement, the setup step's order and tolerance
// of failing steps, the start-up order and its exit code 101.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"

namespace tavlet::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One placement check pairs a monitor with the x and y the bar is expected at.
struct PlacementCase {
  const char* name;
  MonitorInfo monitor;
  double x;
  double y;
};

TEST(OverlayPlacement, CentresOnTheWholeMonitorSixtyAboveItsBottom) {
  // Positions are in logical units: origin and size are divided by the scale, then x = left +
  // (width − 320) / 2 and y = top + height − 44 − 60. At 2560x1440 and 1.5 the logical frame is
  // 1706⅔ by 960, so x = 693⅓ and y = 856. At 200% the origin −3840, −400 becomes −1920, −200 and
  // the size becomes 1920 by 1080.
  const PlacementCase cases[] = {
      {"1440p at 150%", {"a", 0, 0, 2560, 1440, 1.5}, 693.0 + 1.0 / 3.0, 856.0},
      {"1080p at 100%", {"b", 0, 0, 1920, 1080, 1.0}, 800.0, 976.0},
      {"offset monitor", {"c", 1920, 0, 1280, 1024, 1.0}, 1920.0 + 480.0, 920.0},
      {"negative origin at 200%", {"d", -3840, -400, 3840, 2160, 2.0}, -1920.0 + 800.0, -200.0 + 976.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OverlayPlacement p = overlay_placement(c.monitor);
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
    EXPECT_EQ(p.width, 320.0);
    EXPECT_EQ(p.height, 44.0);
  }
}

// Records every window operation in order.
class FakeApp : public AppHandle {
 public:
  // Window operations are kept in call order as short text such as "size overlay 320x44". The
  // setup tests compare against this list, and the exclusion hook reads its length.
  std::vector<std::string> calls;
  // Both primary_monitor and current_monitor return this value, so resetting it makes the app
  // report no monitor at all.
  std::optional<MonitorInfo> primary = MonitorInfo{"p", 0, 0, 1920, 1080, 1.0};
  // has_window answers from this list, so shrinking it makes setup_app skip the windows that are
  // missing.
  std::vector<std::string> labels = {"main", "overlay", "recording_border"};

  bool has(std::string_view label) const {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }
  bool record(std::string text) {
    calls.push_back(std::move(text));
    return true;
  }
  bool has_window(std::string_view label) const override { return has(label); }
  bool show_window(std::string_view l) override { return record("show " + std::string(l)); }
  bool hide_window(std::string_view l) override { return record("hide " + std::string(l)); }
  bool focus_window(std::string_view l) override { return record("focus " + std::string(l)); }
  bool minimize_window(std::string_view l) override { return record("minimize " + std::string(l)); }
  bool unminimize_window(std::string_view l) override { return record("unminimize " + std::string(l)); }
  bool set_window_title(std::string_view l, std::string_view) override { return record("title " + std::string(l)); }
  bool set_window_always_on_top(std::string_view l, bool) override { return record("on_top " + std::string(l)); }
  bool set_window_size(std::string_view l, double w, double h) override {
    return record(fmt::format("size {} {}x{}", l, w, h));
  }
  bool set_window_position(std::string_view l, double x, double y) override {
    return record(fmt::format("position {} {},{}", l, x, y));
  }
  std::optional<MonitorInfo> primary_monitor(std::string_view) const override { return primary; }
  std::optional<MonitorInfo> current_monitor(std::string_view) const override { return primary; }
  std::optional<uint64_t> native_window_id(std::string_view) const override { return 42; }
  void request_exit(int code) override { calls.push_back(fmt::format("exit {}", code)); }
  // Work posted to the GUI runs at once on the caller's thread, so its window calls land in order
  // with the rest.
  void post_to_gui(std::function<void()> work) override { work(); }
};

// Each hook appends a word to log, which is captured by reference, so log must outlive the hooks.
// The exclusion hook also records how many window operations app had seen, which places it among
// them.
SetupHooks recording_hooks(std::vector<std::string>& log, std::shared_ptr<FakeApp> app) {
  SetupHooks hooks;
  hooks.grant_webview_media_permissions = [&log] { log.push_back("grant"); };
  hooks.extract_binaries = [&log]() -> Status {
    log.push_back("extract");
    return ok();
  };
  hooks.setup_tray = [&log](AppHandle&) -> Status {
    log.push_back("tray");
    return ok();
  };
  hooks.apply_capture_exclusion = [&log, app](AppHandle&, std::string_view label, bool exclude) {
    // Window operations so far tell whether the exclusion comes before the placement.
    log.push_back(fmt::format("exclude {} {} after {} window calls", label, exclude, app->calls.size()));
  };
  hooks.watch_audio_devices = [&log] { log.push_back("watch devices"); };
  return hooks;
}

TEST(SetupApp, RunsItsStepsInOrderAndStoresTheHandle) {
  auto app = std::make_shared<FakeApp>();
  std::vector<std::string> log;
  setup_app(app, recording_hooks(log, app));

  // The overlay's exclusion comes after 2 calls: after main is shown and focused, but before the
  // overlay is sized. The border's exclusion comes after 4 calls, once the overlay is placed.
  EXPECT_THAT(log, ElementsAre("grant", "extract", "tray", "exclude overlay true after 2 window calls",
                               "exclude recording_border true after 4 window calls", "watch devices"));
  // The bar is sized 320x44 and placed at 800,976 on the 1920x1080 primary. The border window gets
  // no window operation here.
  EXPECT_THAT(app->calls, ElementsAre("show main", "focus main", "size overlay 320x44", "position overlay 800,976"));
  EXPECT_EQ(global_app_handle(), app);

  // The cell is once-set: a later store is ignored.
  set_global_app_handle(std::make_shared<FakeApp>());
  EXPECT_EQ(global_app_handle(), app);
}

TEST(SetupApp, FailingStepsAreReportedAndTheRestStillRuns) {
  auto app = std::make_shared<FakeApp>();
  app->primary.reset();  // no primary monitor: the bar keeps its defined size and place
  std::vector<std::string> log;
  SetupHooks hooks = recording_hooks(log, app);
  // These replaced hooks fail without logging, so their names are missing from log while the later
  // steps still appear.
  hooks.extract_binaries = []() -> Status { return fail("disk full"); };
  hooks.setup_tray = [](AppHandle&) -> Status { return fail("no tray"); };

  ::testing::internal::CaptureStderr();
  setup_app(app, hooks);
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_THAT(err, HasSubstr("[Tavlet] Failed to initialize/extract binaries: disk full"));
  EXPECT_THAT(err, HasSubstr("[Tavlet] Failed to setup tray: no tray"));
  // Without a monitor the overlay gets neither a size nor a position call, so both exclusions see
  // only the two calls for main.
  EXPECT_THAT(app->calls, ElementsAre("show main", "focus main"));
  EXPECT_THAT(log, ElementsAre("grant", "exclude overlay true after 2 window calls",
                               "exclude recording_border true after 2 window calls", "watch devices"));
}

TEST(SetupApp, MissingWindowsAndMissingHooksAreSkipped) {
  auto app = std::make_shared<FakeApp>();
  app->labels = {"overlay"};
  // An empty SetupHooks has no callable hooks. With only the overlay present, main gets no show or
  // focus.
  setup_app(app, SetupHooks{});
  EXPECT_THAT(app->calls, ElementsAre("size overlay 320x44", "position overlay 800,976"));
}

StartupSteps recording_steps(std::vector<std::string>& log) {
  StartupSteps steps;
  steps.grant_webview_media_permissions = [&log] { log.push_back("grant"); };
  steps.create_application = [&log] { log.push_back("application"); };
  steps.create_state = [&log] { log.push_back("state"); };
  steps.register_handlers = [&log] { log.push_back("handlers"); };
  steps.build_configuration = [&log]() -> Status {
    log.push_back("configuration");
    return ok();
  };
  steps.build_application = [&log]() -> Status {
    log.push_back("build");
    return ok();
  };
  // 7 is the loop's exit code, and run_startup must return it as it is.
  steps.run_event_loop = [&log] {
    log.push_back("loop");
    return 7;
  };
  return steps;
}

TEST(RunStartup, StepsRunInTheFixedOrder) {
  std::vector<std::string> log;
  EXPECT_EQ(run_startup(recording_steps(log)), 7);
  EXPECT_THAT(log, ElementsAre("grant", "application", "state", "handlers", "configuration", "build", "loop"));
}

TEST(RunStartup, ConfigurationIsBuiltOnItsOwnThreadWithAnEightMebibyteStack) {
  std::vector<std::string> log;
  StartupSteps steps = recording_steps(log);
  std::thread::id builder;
  // The step records its thread id. volatile keeps the writes to both ends of the 7 MiB array, so
  // the stack really has to reach that far.
  steps.build_configuration = [&builder]() -> Status {
    builder = std::this_thread::get_id();
    volatile char big[7 * 1024 * 1024];  // fits only in a stack of about 8 MiB
    big[0] = 1;
    big[sizeof(big) - 1] = 1;
    return ok();
  };
  EXPECT_EQ(run_startup(steps), 7);
  // A default id would mean the step never ran; an id different from the test's own shows that it
  // ran on another thread.
  EXPECT_NE(builder, std::thread::id());
  EXPECT_NE(builder, std::this_thread::get_id());
}

TEST(RunStartup, FailedConfigurationOrApplicationEndsWith101) {
  const struct {
    const char* name;
    std::function<Status()> build_configuration;
    std::function<Status()> build_application;
    const char* line;
  } cases[] = {
      {"configuration fails", [] { return Status(fail("broken")); }, nullptr,
       "configuration failed during creation: broken"},
      {"configuration throws", []() -> Status { throw std::runtime_error("bad table"); }, nullptr,
       "the generated configuration panicked during creation: bad table"},
      {"configuration throws something else", []() -> Status { throw 7; }, nullptr,
       "the generated configuration panicked during creation: unknown exception"},
      {"application fails", nullptr, [] { return Status(fail("no windows")); },
       "error while running the application: no windows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    StartupSteps steps = recording_steps(log);
    // A null entry keeps the recording step, so only one step fails in each case.
    if (c.build_configuration) steps.build_configuration = c.build_configuration;
    if (c.build_application) steps.build_application = c.build_application;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_startup(steps), 101);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr(c.line));
    // Both a thrown std::exception and any other thrown value end with 101, like a returned
    // failure, and none of them lets the event loop start.
    EXPECT_THAT(log, ::testing::Not(::testing::Contains("loop")));
  }
}

}  // namespace
}  // namespace tavlet::app
