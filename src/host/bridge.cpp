#include "host/bridge.h"

#include <QTimer>

#include "host/qt_text.h"

namespace tavlet::host {

void IpcBridge::invoke(int id, const QString& command, const QString& args, bool args_are_bytes) {
  BridgeRequest request;
  request.id = id;
  request.command = command;
  request.args_are_bytes = args_are_bytes;
  request.args = args_are_bytes ? QByteArray::fromBase64(args.toLatin1()) : args.toUtf8();
  handler_(*this, std::move(request));
}

void IpcBridge::answer_in_parts(std::shared_ptr<const AnswerParts> answer, size_t next) {
  const std::string_view part = answer->parts[next];
  if (next + 1 == answer->parts.size()) {
    emit response(answer->id, true, QLatin1Char('[') + to_qstring(part) + QLatin1Char(']'));
    return;
  }
  emit responsePart(answer->id, to_qstring(part));
  // A zero timer lets the window's own events and the web engine's work run between parts.
  QTimer::singleShot(0, this, [this, answer, next] { answer_in_parts(answer, next + 1); });
}

}  // namespace tavlet::host
