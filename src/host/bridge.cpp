#include "host/bridge.h"

namespace tavlet::host {

void IpcBridge::invoke(int id, const QString& command, const QString& args, bool args_are_bytes) {
  BridgeRequest request;
  request.id = id;
  request.command = command;
  request.args_are_bytes = args_are_bytes;
  request.args = args_are_bytes ? QByteArray::fromBase64(args.toLatin1()) : args.toUtf8();
  handler_(*this, std::move(request));
}

}  // namespace tavlet::host
