/*
 * Keeps one running program per data folder. claim takes a file lock in a private folder and, on
 * success, listens on a local socket. When the lock is busy, claim connects to that socket
 * instead. The exchange is one line each way: a later start sends the activate line, and the first
 * program runs its callback, answers with the done line and closes.
 */
#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <chrono>
#include <filesystem>

#include "base/log.h"
#include "host/qt_text.h"

namespace tavlet::host {
namespace {

const Logger kLog{"Tavlet"};

// Both messages end in a newline so the receiving side can wait for a whole line with canReadLine.
constexpr std::string_view kActivate = "activate\n";
constexpr std::string_view kDone = "ok\n";
// The running program listens within moments of taking the lock; a start
// that finds the lock taken tries for this long to reach it.
constexpr auto kConnectFor = std::chrono::seconds(8);
// Separate limits for the write and for the answer once connected, in milliseconds.
constexpr int kAnswerMs = 3000;
// sockaddr_un holds 108 bytes with the terminating zero.
constexpr size_t kMaxSocketPath = 100;

// Retries every 100 ms until kConnectFor runs out, since the first program may hold the lock
// before it listens. Once connected there is a single try: no answer, or a different one, counts
// as unanswered.
bool hand_over(const QString& socket_path) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectFor;
  while (std::chrono::steady_clock::now() < deadline) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (socket.waitForConnected(500)) {
      socket.write(kActivate.data(), static_cast<qint64>(kActivate.size()));
      if (socket.waitForBytesWritten(kAnswerMs) && socket.waitForReadyRead(kAnswerMs)) {
        return socket.readAll().startsWith(QByteArray(kDone.data(), static_cast<qsizetype>(kDone.size())));
      }
      return false;
    }
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

std::string instance_folder(const std::string& data_dir) { return data_dir + "/instance"; }

std::string instance_socket_path(const std::string& data_dir) {
  std::string path = instance_folder(data_dir) + "/instance.sock";
  // Paths within 100 bytes stay beside the lock. Longer ones move to the runtime folder, or /tmp
  // when XDG_RUNTIME_DIR is unset, named by 24 hex digits of the data folder's SHA-256 so each
  // folder keeps its own socket.
  if (path.size() <= kMaxSocketPath) return path;
  const QByteArray hash =
      QCryptographicHash::hash(to_qstring(data_dir).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime.isEmpty() ? std::string("/tmp") : runtime.toStdString();
  return folder + "/tavlet-" + hash.toStdString() + ".sock";
}

SingleInstance::SingleInstance(platform::FileLock lock, QLocalServer* server)
    : lock_(std::move(lock)), server_(server) {
  // As a child, the server is destroyed with this object.
  server_->setParent(this);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (server_->hasPendingConnections()) serve_connection();
  });
}

void SingleInstance::serve_connection() {
  QLocalSocket* socket = server_->nextPendingConnection();
  if (socket == nullptr) return;
  // The socket deletes itself once either side disconnects.
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    if (!socket->canReadLine()) {
      // A peer sending more than 256 bytes without a newline is dropped; shorter input waits for
      // more.
      if (socket->bytesAvailable() > 256) socket->disconnectFromServer();  // not one of ours
      return;
    }
    // Any line other than the activate line gets no answer and is simply closed.
    const QByteArray line = socket->readLine(256);
    if (line == QByteArray(kActivate.data(), static_cast<qsizetype>(kActivate.size()))) {
      kLog.info("Another start of Tavlet handed over: bringing the editor forward");
      if (on_activate_) on_activate_();
      socket->write(kDone.data(), static_cast<qint64>(kDone.size()));
      socket->flush();
    }
    socket->disconnectFromServer();
  });
}

Result<SingleInstance::Role> SingleInstance::claim(const std::string& data_dir, std::unique_ptr<SingleInstance>& first) {
  std::error_code ec;
  // The error is ignored here: make_private_folder below reports a folder that cannot be made.
  std::filesystem::create_directories(data_dir, ec);
  const std::string folder = instance_folder(data_dir);
  if (auto made = platform::make_private_folder(folder); !made) {
    return fail("Cannot take the single-instance lock in {}: {}", folder, made.error());
  }
  const QString socket_path = to_qstring(instance_socket_path(data_dir));
  auto lock = platform::FileLock::try_lock(folder + "/instance.lock", platform::FileLock::Create::kYes);
  if (!lock) {
    // Only a busy lock means another program runs; any other failure is returned as an error, not
    // treated as a hand-over.
    if (lock.error() != platform::kLockBusy) {
      return fail("Cannot take the single-instance lock in {}: {}", folder, lock.error());
    }
    return hand_over(socket_path) ? Role::kHandedOver : Role::kUnanswered;
  }
  auto* server = new QLocalServer();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // The lock is ours: a socket file left there belongs to a program that ended.
  QLocalServer::removeServer(socket_path);
  // A failure to listen is only logged: this program still runs as the first, and later starts
  // will end up unanswered.
  if (!server->listen(socket_path)) {
    kLog.error("cannot listen for later starts at {}: {}", to_std(socket_path), to_std(server->errorString()));
  }
  first.reset(new SingleInstance(std::move(*lock), server));
  return Role::kFirst;
}

}  // namespace tavlet::host
