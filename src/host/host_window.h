#pragma once
// One top-level window of the program: a web view showing the embedded page,
// created from its window definition.
#include <QWebEngineView>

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString label_;
  bool resizable_ = true;
};

}  // namespace tavlet::host
