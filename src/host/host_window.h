#pragma once
// One top-level window of the program: a web view showing the embedded page,
// created from its window definition.
#include <QWebEngineView>
#include <functional>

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString label_;
  bool resizable_ = true;
  std::function<bool()> close_interceptor_;
};

}  // namespace tavlet::host
