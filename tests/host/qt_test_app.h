#pragma once
// One toolkit application per test process, on a private X server so that the
// tray host these tests start never shows on a display other tests use. The
// page schemes are registered before the application exists, as the program does.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "capture/capture_test_support.h"
#include "host/schemes.h"

namespace tavlet::host {

// The application, or nullptr with the reason in `why_not`.
inline QApplication* qt_test_app(std::string* why_not) {
  static std::unique_ptr<capture::PrivateDisplay> display;
  static QApplication* application = nullptr;  // never destroyed: the web engine outlives the tests
  static std::string error;
  if (application == nullptr && error.empty()) {
    display = std::make_unique<capture::PrivateDisplay>("1280x800x24");
    if (!display->ready()) {
      error = "needs Xvfb for a private display: " + display->error();
    } else {
      if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the XEmbed tray, not a desktop's notifier host
      register_schemes();
      QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
      static int argc = 1;
      static char name[] = "host_tests";
      static char* argv[] = {name, nullptr};
      application = new QApplication(argc, argv);
    }
  }
  if (why_not != nullptr) *why_not = error;
  return application;
}

// Serves the toolkit's events until `done` holds or `timeout` passes.
inline bool process_events_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace tavlet::host
