#include "host/host_run.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "app/exit.h"
#include "app/leftover_files.h"
#include "app/startup.h"
#include "base/events.h"
#include "base/log.h"
#include "platform/known_folders.h"
#include "platform/memory_release.h"
#include "platform/session_bus.h"
#include "platform/termination_signals.h"
#include "platform/window_activation.h"
#include "host/app_config.h"
#include "platform/session_type.h"
#include "host/media_permission.h"
#include "host/page_host.h"
#include "host/qt_text.h"
#include "host/schemes.h"
#include "host/single_instance.h"
#include "host/tray.h"
#include "host/window_icon.h"

namespace tavlet::host {
namespace {

const Logger kLog{"Tavlet"};

// Without a GPU render node Mesa can only rasterise on the processor
// (llvmpipe), and the scene graph that shows each page and the engine's
// compositor would both run their GL through it. Their software paths bring
// the first page up about a quarter sooner there (the host benchmark's A/B
// figures). A GPU keeps the default paths.
bool only_software_gl() {
  const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
  if (!forced.isEmpty() && forced != "0") return true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return false;
  }
  return true;
}

void use_software_rendering() {
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--disable-gpu")) {
    if (!flags.isEmpty()) flags += ' ';
    flags += "--disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
}

// Under a Wayland compositor the program's windows go through XWayland, as
// on X11: the recorder bar is placed where the program puts it and the editor
// leaves the screen during a take only there. Qt would otherwise take its
// Wayland plugin wherever one is installed. Without XWayland (no DISPLAY)
// Qt's own choice stands.
void prefer_xwayland() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
  if (platform::current_session_type() != platform::SessionType::Wayland) return;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    kLog.error("this Wayland desktop offers no XWayland: the recorder bar may not stand where it should");
    return;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
}

// A second start on the same data folder hands its request to the running
// program and ends here, before any window or page exists.
void claim_single_instance(std::unique_ptr<SingleInstance>& instance) {
  const auto data_dir = platform::local_data_dir();
  if (!data_dir) return;
  const auto role = SingleInstance::claim(*data_dir, instance);
  if (!role) {
    // Running anyway could put two programs on one data folder.
    kLog.error("{}", role.error());
    QMessageBox::critical(nullptr, QStringLiteral("Tavlet"), to_qstring(role.error()));
    std::fflush(nullptr);
    std::_Exit(1);
  }
  switch (*role) {
    case SingleInstance::Role::kHandedOver:
      kLog.info("Tavlet is already running: its window was brought forward");
      std::fflush(nullptr);
      std::_Exit(0);
    case SingleInstance::Role::kUnanswered:
      kLog.error("Tavlet is already running for {} but did not answer; not starting a second one", *data_dir);
      std::fflush(nullptr);
      std::_Exit(1);
    default:
      return;
  }
}

}  // namespace

int run(int argc, char** argv) {
  platform::restore_termination_signals();
  platform::return_large_blocks_to_the_system();
  if (const auto bus = platform::settle_session_bus_address()) {
    kLog.info("No session bus named in the environment: using {}, none is autolaunched", *bus);
  }
  // Owned for the whole process: asynchronous commands keep references.
  static std::unique_ptr<QApplication> application;
  static std::unique_ptr<app::AppState> state;
  static std::shared_ptr<PageHost> host;
  static std::unique_ptr<SingleInstance> instance;
  std::optional<AppConfig> config;

  app::StartupSteps steps;
  // Before any page exists the grant finds nothing to do; setup_app repeats it.
  steps.grant_webview_media_permissions = [] {
    if (host) grant_page_host_media_permissions(*host);
  };
  steps.create_application = [&] {
    register_schemes();
    if (only_software_gl()) use_software_rendering();
    prefer_xwayland();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlet"));
    QApplication::setApplicationVersion(QStringLiteral("1.2.2"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(draw_window_icon())));
    claim_single_instance(instance);
  };
  steps.create_state = [] {
    // The lock is ours and no work has begun: what earlier runs left half-written goes now.
    app::remove_leftover_files_at_startup();
    state = std::make_unique<app::AppState>(app::make_app_state());
  };
  steps.register_handlers = [] {
    host = std::make_shared<PageHost>(*state);
    // Events from any thread are posted to the GUI thread; the emitter never waits.
    QPointer<PageHost> target(host.get());
    set_event_sink([target](std::string name, std::string payload) {
      if (!target) return;
      QMetaObject::invokeMethod(target, [target, name = to_qstring(name), payload = to_qstring(payload)] {
        if (target) target->broadcast_event(name, payload);
      }, Qt::QueuedConnection);
    });
    app::set_exit_handler([](int code) { app::exit_process(code); });
  };
  steps.build_configuration = [&]() -> Status {
    auto built = generate_context();
    if (!built) return std::unexpected(built.error());
    config = std::move(*built);
    return ok();
  };
  steps.build_application = [&]() -> Status {
    if (auto built = host->build(*config); !built) return built;
    if (instance) {
      instance->set_on_activate([] {
        host->show_window("main");
        host->unminimize_window("main");
        host->focus_window("main");
        // The toolkit's own activation is ignored by a window manager (and by
        // the server, for its stale time) when the request comes from outside.
        if (auto id = host->native_window_id("main")) {
          if (auto activated = platform::activate_window(*id); !activated) kLog.error("{}", activated.error());
        }
      });
    }
    return ok();
  };
  steps.run_event_loop = [] {
    QMetaObject::invokeMethod(host.get(), [] {
      app::SetupHooks hooks = app::default_setup_hooks();
      hooks.grant_webview_media_permissions = [] { grant_page_host_media_permissions(*host); };
      hooks.setup_tray = tray_setup_hook(*state);
      app::setup_app(host, hooks);
    }, Qt::QueuedConnection);
    return QApplication::exec();
  };
  const int code = app::run_startup(steps);
  if (code == 101) {
    std::fflush(nullptr);
    std::_Exit(101);
  }
  // The loop ended without the exit path (the toolkit quit on its own).
  app::exit_process(code);
}

}  // namespace tavlet::host
