#pragma once
// The per-window end of the web channel. The page calls invoke(); answers come
// back through response() and native events through nativeEvent(). GUI thread.
#include <QObject>
#include <QString>
#include <functional>

namespace tavlet::host {

struct BridgeRequest {
  int id = 0;
  QString command;
  QByteArray args;        // JSON text, or the raw bytes when args_are_bytes
  bool args_are_bytes = false;
};

class IpcBridge : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(IpcBridge& bridge, BridgeRequest request)>;

  IpcBridge(QString window_label, Handler handler, QObject* parent)
      : QObject(parent), label_(std::move(window_label)), handler_(std::move(handler)) {}

  const QString& label() const { return label_; }

  // Answers one request; `ok` false carries the error text.
  void answer(int id, bool ok, const QString& text) { emit response(id, ok, text); }
  void deliver_event(const QString& name, const QString& payload_json) { emit nativeEvent(name, payload_json); }

 public slots:
  void invoke(int id, const QString& command, const QString& args, bool args_are_bytes);

 signals:
  void response(int id, bool ok, const QString& text);
  void nativeEvent(const QString& name, const QString& payload);

 private:
  QString label_;
  Handler handler_;
};

}  // namespace tavlet::host
