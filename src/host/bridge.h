#pragma once
// The per-window end of the web channel. The page calls invoke(); answers come
// back through response() and native events through nativeEvent(). GUI thread.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::host {

struct BridgeRequest {
  int id = 0;
  QString command;
  QByteArray args;        // JSON text, or the raw bytes when args_are_bytes
  bool args_are_bytes = false;
};

// A long list answer and where it is cut (json_list_parts): the parts are
// views into `text`.
struct AnswerParts {
  int id = 0;
  std::string text;
  std::vector<std::string_view> parts;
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
  // Answers one request with a long list, a part per turn of the event loop,
  // so that no window waits for the whole and no message is too large for
  // the web engine: responsePart() for each part but the last, then
  // response() with the last as a list.
  void answer_in_parts(std::shared_ptr<const AnswerParts> answer, size_t next = 0);
  void deliver_event(const QString& name, const QString& payload_json) { emit nativeEvent(name, payload_json); }

 public slots:
  void invoke(int id, const QString& command, const QString& args, bool args_are_bytes);

 signals:
  void response(int id, bool ok, const QString& text);
  void responsePart(int id, const QString& elements);
  void nativeEvent(const QString& name, const QString& payload);

 private:
  QString label_;
  Handler handler_;
};

}  // namespace tavlet::host
