/*
 * Builds the tray icon and its menu from the app layer's item table, and routes menu picks and
 * icon clicks to the app's tray handlers. The icon is a direct child of the application with a
 * fixed object name, which is how find_tray_icon reaches it again. update_tray_timer uses that
 * lookup after posting to the application's thread, so any thread may call it. tray_setup_hook
 * connects the capture timer first and then sets up the tray.
 */
#include "host/tray.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <memory>

#include "app/tray_actions.h"
#include "capture/capture_services.h"
#include "host/qt_text.h"

namespace tavlet::host {
namespace {

app::TrayIconEvent icon_event_of(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger: return app::TrayIconEvent::kLeftClick;
    case QSystemTrayIcon::Context: return app::TrayIconEvent::kRightClick;
    case QSystemTrayIcon::MiddleClick: return app::TrayIconEvent::kMiddleClick;
    case QSystemTrayIcon::DoubleClick: return app::TrayIconEvent::kDoubleClick;
    // Any other activation reason, such as Unknown, maps to kOther.
    default: return app::TrayIconEvent::kOther;
  }
}

QIcon tray_icon_image() {
  const app::TrayIconImage image = app::draw_tray_icon();
  // Rows are packed at four bytes a pixel, so an icon 22 pixels wide has a stride of 88 bytes.
  const QImage view(image.rgba.data(), static_cast<int>(image.width_px), static_cast<int>(image.height_px),
                    static_cast<qsizetype>(image.width_px) * 4, QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(view.copy()));  // copy: the pixel vector goes at return
}

}  // namespace

Status setup_tray(app::TrayActions actions) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return fail("the application does not exist yet");
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return fail("the desktop offers no system tray");

  // One shared copy of the actions is captured by every menu lambda and by the activation lambda,
  // so it outlives this function.
  auto shared_actions = std::make_shared<const app::TrayActions>(std::move(actions));
  // The menu is a top-level widget and cannot be the application's child; it
  // goes with the icon.
  auto* menu = new QMenu();
  for (const app::TrayMenuItem& item : app::kTrayMenuItems) {
    // A menu takes '&' as the mark of a shortcut letter: "Stop & Save" must
    // show its ampersand, not underline the blank after it.
    QAction* action = menu->addAction(to_qstring(item.label).replace(QLatin1Char('&'), QLatin1String("&&")));
    action->setEnabled(true);
    // With the menu as context object, the connection ends when the menu is deleted.
    QObject::connect(action, &QAction::triggered, menu, [shared_actions, id = item.id] {
      app::on_tray_menu_event(*shared_actions, id);
    });
  }

  // The application as parent is what lets find_tray_icon's direct-child search find the icon.
  auto* tray = new QSystemTrayIcon(tray_icon_image(), application);
  tray->setObjectName(to_qstring(app::kTrayId));
  tray->setContextMenu(menu);
  // The tray does not own its context menu, so the menu is deleted when the tray is destroyed.
  QObject::connect(tray, &QObject::destroyed, menu, &QObject::deleteLater);
  tray->setToolTip(to_qstring(app::kInitialTrayTooltip));
  QObject::connect(tray, &QSystemTrayIcon::activated, tray, [shared_actions](QSystemTrayIcon::ActivationReason reason) {
    app::on_tray_icon_event(*shared_actions, icon_event_of(reason));
  });
  tray->show();
  return ok();
}

QSystemTrayIcon* find_tray_icon(std::string_view id) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return nullptr;
  // Null when setup never ran or failed; only direct children are searched.
  return application->findChild<QSystemTrayIcon*>(to_qstring(id), Qt::FindDirectChildrenOnly);
}

void update_tray_timer(uint64_t elapsed_secs) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  // Queued to the application's thread so the capture writer's thread never touches the icon. The
  // lookup happens at delivery, so an update with no tray does nothing.
  QMetaObject::invokeMethod(application, [elapsed_secs] {
    if (QSystemTrayIcon* tray = find_tray_icon(app::kTrayId)) {
      tray->setToolTip(to_qstring(app::tray_timer_tooltip(elapsed_secs)));
    }
  }, Qt::QueuedConnection);
}

void connect_capture_timer() {
  // Copies the current services, replaces only the timer callback and stores them back, so the
  // other services are kept.
  capture::CaptureServices services = *capture::capture_services();
  services.update_tray_timer = [](uint64_t elapsed_secs) { update_tray_timer(elapsed_secs); };
  capture::set_capture_services(std::move(services));
}

std::function<Status(app::AppHandle&)> tray_setup_hook(app::AppState& state) {
  return [&state](app::AppHandle& handle) {
    // Without a tray the writer's updates find no icon and do nothing.
    connect_capture_timer();
    return setup_tray(app::make_tray_actions(state, handle));
  };
}

}  // namespace tavlet::host
