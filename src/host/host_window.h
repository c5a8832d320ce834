#pragma once
// One top-level window of the program: a web view showing the embedded page,
// created from its window definition.
#include <QTimer>
#include <QWebEngineView>
#include <functional>
#include <optional>

#include "host/app_config.h"

class QWebEngineProfile;

namespace tavlet::host {

class HostWindow : public QWebEngineView {
  Q_OBJECT
 public:
  HostWindow(const WindowDefinition& definition, QWebEngineProfile* profile);

  const QString& label() const { return label_; }
  bool resizable() const { return resizable_; }
  // Size in logical pixels; honours non-resizable windows.
  void set_logical_size(int width, int height);
  // Asked when the frame requests a close; answering true keeps the window
  // open because someone else decides (the editor page's save guard).
  void set_close_interceptor(std::function<bool()> interceptor) { close_interceptor_ = std::move(interceptor); }
  // The window stays wholly on the screen it is on: once a move (a drag, the
  // window manager, a request) has settled, it is put back inside.
  void set_keep_on_screen(bool keep);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void keep_on_screen_now();

  QString label_;
  bool resizable_ = true;
  std::function<bool()> close_interceptor_;
  bool keep_on_screen_ = false;
  QTimer settle_timer_;                   // restarted by every move while keeping on screen
  std::optional<size_t> last_screen_;     // index among the screens where it last stood whole
};

}  // namespace tavlet::host
