// The tray icon under a real XEmbed tray host (trayer) on a private X server:
// no tray host means a setup failure, the icon embeds, a left click brings
// `main` back, a right click opens the menu, and tooltip updates posted from
// another thread land on the GUI thread.
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/startup.h"
#include "app/tray_actions.h"
#include "capture/capture_services.h"
#include "host/qt_text.h"
#include "host/tray.h"
#include "platform/child_process.h"
#include "host/qt_test_app.h"
#include "support/patience.h"

namespace tavlet::host {
namespace {

using testing_support::kPatience;

using namespace std::chrono_literals;

// Windows by label as plain widgets; only what the tray uses does anything.
class WidgetHandle : public app::AppHandle {
 public:
  explicit WidgetHandle(std::map<std::string, QWidget*> windows) : windows_(std::move(windows)) {}

  bool has_window(std::string_view label) const override { return find(label) != nullptr; }
  bool show_window(std::string_view label) override { return act(label, [](QWidget& w) { w.show(); }); }
  bool hide_window(std::string_view label) override { return act(label, [](QWidget& w) { w.hide(); }); }
  bool focus_window(std::string_view label) override {
    return act(label, [](QWidget& w) {
      w.raise();
      w.activateWindow();
    });
  }
  bool minimize_window(std::string_view label) override { return act(label, [](QWidget& w) { w.showMinimized(); }); }
  bool unminimize_window(std::string_view label) override {
    return act(label, [](QWidget& w) { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); });
  }
  bool set_window_title(std::string_view, std::string_view) override { return false; }
  bool set_window_always_on_top(std::string_view, bool) override { return false; }
  bool set_window_size(std::string_view, double, double) override { return false; }
  bool set_window_position(std::string_view, double, double) override { return false; }
  std::optional<app::MonitorInfo> primary_monitor(std::string_view) const override { return std::nullopt; }
  std::optional<app::MonitorInfo> current_monitor(std::string_view) const override { return std::nullopt; }
  // No override: the interface may or may not declare it in this build.
  std::optional<uint64_t> native_window_id(std::string_view) const { return std::nullopt; }
  void request_exit(int) override {}
  void post_to_gui(std::function<void()> work) override {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
  }

 private:
  QWidget* find(std::string_view label) const {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second;
  }
  bool act(std::string_view label, const std::function<void(QWidget&)>& f) {
    QWidget* w = find(label);
    if (w == nullptr) return false;
    f(*w);
    return true;
  }
  std::map<std::string, QWidget*> windows_;
};

bool xdotool(std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = "xdotool";
  options.args = std::move(args);
  auto run = platform::run_to_completion(options, 10s);
  return run && run->status.success();
}

bool have_program(const char* name) {
  platform::SpawnOptions options;
  options.program = "sh";
  options.args = {"-c", std::string("command -v ") + name};
  auto run = platform::run_to_completion(options, 10s);
  return run && run->status.success();
}

bool x_window_viewable(WId id) {
  platform::SpawnOptions options;
  options.program = "xwininfo";
  options.args = {"-id", std::to_string(id)};
  options.stdout_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, 10s);
  return run && run->stdout_text.find("IsViewable") != std::string::npos;
}

// The toolkit's XEmbed window of the icon. It may be replaced while the tray
// host settles, so it is looked up afresh each time.
QWidget* icon_window() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (QString::fromLatin1(widget->metaObject()->className()) == QStringLiteral("QSystemTrayIconSys")) return widget;
  }
  return nullptr;
}

// Clicks once the icon knows the pointer is over it: a press that arrives
// with the pointer's entry is not delivered to it.
void click_icon(const QPoint& point, int button) {
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(point.x()), std::to_string(point.y())}));
  ASSERT_TRUE(process_events_until([] { return icon_window() != nullptr && icon_window()->underMouse(); }, kPatience))
      << "the pointer did not reach the icon";
  ASSERT_TRUE(xdotool({"click", std::to_string(button)}));
}

// One test: a tray host on the display changes what every later step sees.
TEST(TrayIcon, EmbedsInTrayHostClicksAndTooltip) {
  std::string why_not;
  if (qt_test_app(&why_not) == nullptr) GTEST_SKIP() << why_not;
  if (!have_program("trayer")) GTEST_SKIP() << "needs the XEmbed tray host trayer (scripts/setup installs it)";
  if (!have_program("xdotool")) GTEST_SKIP() << "needs xdotool (scripts/setup installs it)";

  // No tray host: the setup fails, and later tooltip updates find no icon.
  auto without_host = setup_tray({});
  ASSERT_FALSE(without_host.has_value());
  EXPECT_EQ(find_tray_icon(app::kTrayId), nullptr);
  update_tray_timer(7);
  QCoreApplication::processEvents();
  EXPECT_EQ(find_tray_icon(app::kTrayId), nullptr);

  platform::SpawnOptions options;
  options.program = "trayer";
  options.args = {"--edge", "top", "--align", "left", "--widthtype", "request", "--height", "32",
                  "--SetDockType", "false", "--SetPartialStrut", "false"};
  auto trayer = platform::ChildProcess::spawn(options);
  ASSERT_TRUE(trayer.has_value()) << trayer.error();
  struct StopTrayer {
    platform::ChildProcess& child;
    ~StopTrayer() {
      child.kill(15);
      if (!child.wait_for(3s)) child.kill();
    }
  } stop_trayer{*trayer};
  ASSERT_TRUE(process_events_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kPatience))
      << "trayer did not take the tray selection";

  QWidget main_window;
  main_window.resize(300, 200);
  main_window.move(400, 300);
  WidgetHandle handle({{"main", &main_window}});
  app::AppState state = app::make_app_state();
  auto setup = tray_setup_hook(state)(handle);
  ASSERT_TRUE(setup.has_value()) << setup.error();

  QSystemTrayIcon* tray = find_tray_icon(app::kTrayId);
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->isVisible());
  EXPECT_EQ(to_std(tray->toolTip()), app::kInitialTrayTooltip);
  EXPECT_EQ(tray->icon().pixmap(32, 32).toImage().pixelColor(15, 15), QColor(239, 68, 68, 255));

  QMenu* menu = tray->contextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 3);
  for (int i = 0; i < 3; ++i) {
    // What the menu shows, its shortcut marks taken out ("Stop & Save" keeps its '&').
    EXPECT_EQ(to_std(menu->actions()[i]->iconText()), app::kTrayMenuItems[static_cast<size_t>(i)].label);
    EXPECT_TRUE(menu->actions()[i]->isEnabled());
    EXPECT_TRUE(menu->actions()[i]->shortcut().isEmpty());
  }

  // Embedded: the icon's window is mapped inside the tray host's strip along the top edge.
  ASSERT_TRUE(process_events_until([] { return icon_window() != nullptr && x_window_viewable(icon_window()->winId()); },
                                   10s))
      << "the icon was not embedded";
  const QRect place = tray->geometry();
  ASSERT_FALSE(place.isEmpty());
  EXPECT_LT(place.top(), 32);

  // A right click opens the menu and leaves `main` hidden.
  click_icon(place.center(), 3);
  EXPECT_TRUE(process_events_until([&] { return menu->isVisible(); }, kPatience)) << "the menu did not open";
  QCoreApplication::processEvents();
  EXPECT_FALSE(main_window.isVisible());
  menu->hide();

  // A left click brings `main` back.
  click_icon(place.center(), 1);
  EXPECT_TRUE(process_events_until([&] { return main_window.isVisible(); }, kPatience)) << "a left click did not show main";
  EXPECT_FALSE(menu->isVisible());

  // The menu's own "Open Tavlet" does the same.
  main_window.hide();
  menu->actions()[2]->trigger();
  EXPECT_TRUE(main_window.isVisible());

  // Updates from another thread, the capture writer's through its services,
  // are posted; the last one stays.
  std::thread writer([] {
    update_tray_timer(3724);
    capture::capture_services()->update_tray_timer(3725);
  });
  writer.join();
  const std::string expected = app::tray_timer_tooltip(3725);
  EXPECT_TRUE(process_events_until([&] { return to_std(tray->toolTip()) == expected; }, kPatience))
      << "tooltip: " << to_std(tray->toolTip());
}

}  // namespace
}  // namespace tavlet::host
