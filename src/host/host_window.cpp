#include "host/host_window.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QDesktopServices>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "app/exit.h"
#include "platform/session_type.h"
#include "host/permissions.h"
#include "host/qt_text.h"
#include "host/schemes.h"
#include "host/screen_clamp.h"

namespace tavlet::host {
namespace {

constexpr QRgb kPageBackground = 0xFF0D0D0D;

// A drag reports many moves; the window is put back once they have stopped.
constexpr int kMoveSettleMs = 150;

ScreenRect screen_rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

HostWindow::HostWindow(const WindowDefinition& definition, QWebEngineProfile* profile)
    : label_(to_qstring(definition.label)), resizable_(definition.resizable) {
  setPage(new QWebEnginePage(profile, this));
  // The view only ever shows the program's own pages: a link or a script that
  // sends it elsewhere is refused, and a web address opens in the user's
  // browser instead, as the opener would open it.
  connect(page(), &QWebEnginePage::navigationRequested, this, [](QWebEngineNavigationRequest& request) {
    if (!request.isMainFrame()) return;
    const QUrl url = request.url();
    if (url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String("localhost")) return;
    request.reject();
    const std::string text = to_std(url.toString(QUrl::FullyEncoded));
    if (request.navigationType() == QWebEngineNavigationRequest::LinkClickedNavigation && opener_url_allowed(text)) {
      QDesktopServices::openUrl(url);
    }
  });

  Qt::WindowFlags flags = Qt::Window;
  if (!definition.decorated) flags |= Qt::FramelessWindowHint;
  if (definition.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (definition.skip_taskbar) flags |= Qt::Tool;
  // A Wayland compositor manages XWayland's windows itself: sway puts a
  // floating one in the middle of the screen and gives it the keyboard. The
  // floating frameless windows (the recorder bar, the recording frame) are
  // left to nobody's management there, so they stand where the program puts
  // them and never take the focus.
  const bool wayland = platform::current_session_type() == platform::SessionType::Wayland;
  if (definition.skip_taskbar && !definition.decorated && wayland) {
    flags |= Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
  }
  setWindowFlags(flags);
  if (definition.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    page()->setBackgroundColor(Qt::transparent);
  } else {
    // The pages' own background (html and body in index.css): the window and
    // the view show it from the first instant instead of a white frame while
    // the page loads.
    const QColor background(kPageBackground);
    page()->setBackgroundColor(background);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    setPalette(palette);
    setAutoFillBackground(true);
  }
  setWindowTitle(to_qstring(definition.title));
  set_logical_size(definition.width, definition.height);
  if (definition.centered) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      move(area.center() - QPoint(definition.width / 2, definition.height / 2));
    }
  }
}

void HostWindow::set_logical_size(int width, int height) {
  if (resizable_) {
    resize(width, height);
  } else {
    setFixedSize(width, height);
  }
}

void HostWindow::set_keep_on_screen(bool keep) {
  keep_on_screen_ = keep;
  settle_timer_.setSingleShot(true);
  settle_timer_.setInterval(kMoveSettleMs);
  settle_timer_.disconnect(this);
  if (keep) connect(&settle_timer_, &QTimer::timeout, this, [this] { keep_on_screen_now(); });
}

void HostWindow::moveEvent(QMoveEvent* event) {
  QWebEngineView::moveEvent(event);
  if (keep_on_screen_ && isVisible()) settle_timer_.start();
}

void HostWindow::keep_on_screen_now() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  std::vector<ScreenRect> areas;
  areas.reserve(static_cast<size_t>(screens.size()));
  for (const QScreen* screen : screens) areas.push_back(screen_rect(screen->availableGeometry()));
  const ScreenRect now = screen_rect(frameGeometry());
  const auto owner = owning_screen(now, areas, last_screen_);
  if (!owner) return;
  last_screen_ = owner;
  const ScreenRect kept = kept_inside(now, areas[*owner]);
  if (kept.x != now.x || kept.y != now.y) move(kept.x, kept.y);
}

void HostWindow::closeEvent(QCloseEvent* event) {
  if (close_interceptor_ && close_interceptor_()) {
    event->ignore();
    return;
  }
  // Closing `main` ends the process; other windows just hide.
  app::on_window_event(to_std(label_), app::WindowEvent::CloseRequested);
  QWebEngineView::closeEvent(event);
}

}  // namespace tavlet::host
