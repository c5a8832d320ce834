#include "host/page_host.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <filesystem>

#include "app/dispatcher.h"
#include "app/exit.h"
#include "base/json_parts.h"
#include "base/log.h"
#include "host/bridge_script.h"
#include "host/facilities.h"
#include "host/host_window.h"
#include "host/permissions.h"
#include "host/qt_text.h"
#include "host/schemes.h"
#include "platform/known_folders.h"

namespace tavlet::host {
namespace {

const Logger kLog{"Tavlet"};

// The editor acknowledges a close request within milliseconds; a page that
// stays silent this long is not going to.
constexpr std::chrono::milliseconds kCloseAckTimeout{3000};

// When the visible page never reports its load, the hidden pages load anyway.
constexpr std::chrono::milliseconds kHiddenPagesLatest{5000};

// A list answer longer than this goes to the page in parts of about this
// size. The web channel's wrapping costs the window thread some 50 ms a
// megabyte, and one message of hundreds of megabytes is more than the web
// engine carries to the page: a part is a few milliseconds of the window
// thread, some tens on a busy machine.
constexpr size_t kAnswerPartBytes = 128u << 10;

std::optional<app::MonitorInfo> monitor_info(const QScreen* screen) {
  if (screen == nullptr) return std::nullopt;
  const double scale = screen->devicePixelRatio();
  const QRect geometry = screen->geometry();
  app::MonitorInfo info;
  info.name = to_std(screen->name());
  info.x_px = static_cast<int32_t>(geometry.x() * scale);
  info.y_px = static_cast<int32_t>(geometry.y() * scale);
  info.width_px = static_cast<uint32_t>(geometry.width() * scale);
  info.height_px = static_cast<uint32_t>(geometry.height() * scale);
  info.scale_factor = scale;
  return info;
}

bool is_local_page(const QWebEnginePage* page) {
  const QUrl url = page->url();
  return url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String("localhost");
}

}  // namespace

PageHost::PageHost(app::AppState& state)
    : state_(state), scope_(std::make_unique<AssetScope>(AssetScope::current_user_roots())) {}

PageHost::~PageHost() = default;

Status PageHost::build(const AppConfig& config) {
  const auto data_dir = platform::local_data_dir();
  if (!data_dir) return fail("the local data folder cannot be determined");
  const std::string web_dir = *data_dir + "/webview";
  std::error_code ec;
  std::filesystem::create_directories(web_dir, ec);

  // A named profile keeps web storage across runs.
  profile_ = new QWebEngineProfile(QStringLiteral("Tavlet"), this);
  profile_->setPersistentStoragePath(to_qstring(web_dir + "/storage"));
  profile_->setCachePath(to_qstring(web_dir + "/cache"));
  profile_->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(this));
  profile_->installUrlSchemeHandler(kAssetScheme, new AssetSchemeHandler(*scope_, this));

  QFile channel_file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!channel_file.open(QIODevice::ReadOnly)) return fail("the web channel client library is missing");
  const std::string channel_library = to_std(channel_file.readAll());

  for (const WindowDefinition& definition : config.windows) {
    auto* window = new HostWindow(definition, profile_);
    auto* bridge = new IpcBridge(
        to_qstring(definition.label),
        [this](IpcBridge& b, BridgeRequest request) { handle_request(b, std::move(request)); }, window);
    auto* channel = new QWebChannel(window);
    channel->registerObject(QStringLiteral("tavlet"), bridge);
    window->page()->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("tavlet-bridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(to_qstring(make_bridge_script(channel_library, definition.label)));
    window->page()->scripts().insert(script);

    std::string page_path = definition.page_path;
    if (!page_path.starts_with('/')) page_path.insert(0, "/");
    const QUrl url(QString::fromLatin1(kPageOrigin) + to_qstring(page_path));
    if (definition.visible) {
      window->load(url);
      window->show();
    } else {
      // The native window exists, hidden, from start-up; its page waits for
      // the visible window's page (see load_hidden_pages).
      window->winId();
      hidden_pages_.push_back({window, url});
    }
    // The recorder bar holds the Stop button of a paused recording: it never leaves its screen.
    if (definition.label == "overlay") window->set_keep_on_screen(true);
    windows_.push_back(window);
    bridges_.push_back(bridge);
    if (definition.label == "main") {
      close_guard_ = new CloseGuard(
          [this] { send_event_to("main", QString::fromLatin1(kCloseRequestedEvent), QStringLiteral("null")); },
          [] { app::on_window_event("main", app::WindowEvent::CloseRequested); }, kCloseAckTimeout, this);
      window->set_close_interceptor([this] {
        close_guard_->request();
        return true;
      });
    }
  }
  // A hidden page loading beside the visible one takes a core of the few the
  // start-up has, so the hidden pages start once the visible page has loaded
  // (it has painted by then). They are ready long before anyone can start a
  // recording, and a window shown before that loads its page at once
  // (show_window).
  if (HostWindow* main_window = window("main")) {
    connect(main_window, &QWebEngineView::loadFinished, this,
            [this] { QTimer::singleShot(0, this, [this] { load_hidden_pages(); }); },
            Qt::SingleShotConnection);
  }
  QTimer::singleShot(kHiddenPagesLatest, this, [this] { load_hidden_pages(); });
  return ok();
}

void PageHost::load_hidden_pages() {
  for (const HiddenPage& hidden : hidden_pages_) {
    if (hidden.window) hidden.window->load(hidden.url);
  }
  hidden_pages_.clear();
}

void PageHost::load_hidden_page(HostWindow* w) {
  for (auto it = hidden_pages_.begin(); it != hidden_pages_.end(); ++it) {
    if (it->window != w) continue;
    w->load(it->url);
    hidden_pages_.erase(it);
    return;
  }
}

HostWindow* PageHost::window(std::string_view label) const {
  const QString wanted = to_qstring(label);
  for (HostWindow* w : windows_) {
    if (w->label() == wanted) return w;
  }
  return nullptr;
}

void PageHost::broadcast_event(const QString& name, const QString& payload_json) {
  for (IpcBridge* bridge : bridges_) bridge->deliver_event(name, payload_json);
}

void PageHost::send_event_to(std::string_view label, const QString& name, const QString& payload_json) {
  const QString wanted = to_qstring(label);
  for (IpcBridge* bridge : bridges_) {
    if (bridge->label() == wanted) bridge->deliver_event(name, payload_json);
  }
}

void PageHost::handle_request(IpcBridge& bridge, BridgeRequest request) {
  const std::string command = to_std(request.command);
  const std::string label = to_std(bridge.label());
  HostWindow* caller = window(label);
  const bool local = caller != nullptr && is_local_page(caller->page());
  const int id = request.id;
  QPointer<IpcBridge> target(&bridge);

  // Answers may come from worker threads; they are posted to the GUI thread.
  auto respond = [this, target, id](Result<std::string> answer) {
    if (answer && answer->size() > kAnswerPartBytes) {
      auto long_answer = std::make_shared<AnswerParts>();
      long_answer->id = id;
      long_answer->text = std::move(*answer);
      long_answer->parts = json_list_parts(long_answer->text, kAnswerPartBytes);
      if (long_answer->parts.size() > 1) {
        QMetaObject::invokeMethod(this, [target, long_answer = std::shared_ptr<const AnswerParts>(long_answer)] {
          if (target) target->answer_in_parts(long_answer);
        }, Qt::QueuedConnection);
        return;
      }
      answer = std::move(long_answer->text);
    }
    const bool ok = answer.has_value();
    QString text = to_qstring(ok ? *answer : answer.error());
    QMetaObject::invokeMethod(this, [target, id, ok, text] {
      if (target) target->answer(id, ok, text);
    }, Qt::QueuedConnection);
  };

  if (is_facility_command(command)) {
    if (auto allowed = check_facility_permission(command, label, local); !allowed) {
      respond(std::unexpected(allowed.error()));
      return;
    }
    serve_facility(*this, label, command, to_std(request.args), request.args_are_bytes, respond);
    return;
  }
  if (!local) {
    const std::string origin = caller ? to_std(caller->page()->url().toString()) : std::string("unknown");
    kLog.error("refused command {} from a page outside the program ({})", command, origin);
    respond(fail("Command {} not allowed from origin {}", command, origin));
    return;
  }
  app::CommandRequest program_request{command, to_std(request.args), request.args_are_bytes, label};
  app::dispatch(state_, std::move(program_request), respond);
}

bool PageHost::has_window(std::string_view label) const { return window(label) != nullptr; }

bool PageHost::show_window(std::string_view label) {
  HostWindow* w = window(label);
  if (!w) return false;
  load_hidden_page(w);
  w->show();
  return true;
}

bool PageHost::hide_window(std::string_view label) {
  HostWindow* w = window(label);
  if (!w) return false;
  w->hide();
  return true;
}

bool PageHost::focus_window(std::string_view label) {
  HostWindow* w = window(label);
  if (!w) return false;
  w->raise();
  w->activateWindow();
  w->setFocus();
  return true;
}

bool PageHost::minimize_window(std::string_view label) {
  HostWindow* w = window(label);
  if (!w) return false;
  w->showMinimized();
  return true;
}

bool PageHost::unminimize_window(std::string_view label) {
  HostWindow* w = window(label);
  if (!w) return false;
  w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  if (w->isVisible()) w->showNormal();
  return true;
}

bool PageHost::set_window_title(std::string_view label, std::string_view title) {
  HostWindow* w = window(label);
  if (!w) return false;
  w->setWindowTitle(to_qstring(title));
  return true;
}

bool PageHost::set_window_always_on_top(std::string_view label, bool on_top) {
  HostWindow* w = window(label);
  if (!w) return false;
  const bool visible = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  if (visible) w->show();  // changing flags hides a window
  return true;
}

bool PageHost::set_window_size(std::string_view label, double width, double height) {
  HostWindow* w = window(label);
  if (!w) return false;
  w->set_logical_size(static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
  return true;
}

bool PageHost::set_window_position(std::string_view label, double x, double y) {
  HostWindow* w = window(label);
  if (!w) return false;
  w->move(static_cast<int>(x), static_cast<int>(y));
  return true;
}

std::optional<app::MonitorInfo> PageHost::primary_monitor(std::string_view) const {
  return monitor_info(QGuiApplication::primaryScreen());
}

std::optional<app::MonitorInfo> PageHost::current_monitor(std::string_view label) const {
  HostWindow* w = window(label);
  if (!w) return std::nullopt;
  return monitor_info(w->screen());
}

std::optional<uint64_t> PageHost::native_window_id(std::string_view label) const {
  HostWindow* w = window(label);
  if (!w) return std::nullopt;
  return static_cast<uint64_t>(w->winId());
}

void PageHost::request_exit(int exit_code) { QCoreApplication::exit(exit_code); }

void PageHost::post_to_gui(std::function<void()> work) {
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

}  // namespace tavlet::host
