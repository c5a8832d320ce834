#pragma once
// One running program per local data folder (so per user, and per test run
// with its own XDG_DATA_HOME): two programs on one set of projects would
// overwrite each other's edits and bring back deleted projects. The first
// start holds a lock for its whole life and listens on a local socket beside
// it, both in a folder of the data folder that only the user can enter (so
// another local user can neither hold the lock nor reach the socket); a later
// start finds the lock taken, hands its request (bring the editor forward) to
// the running program and ends. A lock that cannot be taken for any other
// reason is an error: running anyway could put two programs on one folder.
//
// GUI thread; after the application object exists.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/file_lock.h"

class QLocalServer;

namespace tavlet::host {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Role { kNone = 0, kFirst, kHandedOver, kUnanswered };

  // Takes the lock of `data_dir` or, when another program holds it, hands it
  // the request. kFirst: this program runs (and listens); kHandedOver: the
  // running one took the request, this one should end; kUnanswered: the
  // running one holds the lock but did not answer in time. Errors: the lock's
  // folder or file cannot be made or taken (a link planted there, a folder
  // of another user, a read-only data folder), as a text to show.
  static Result<Role> claim(const std::string& data_dir, std::unique_ptr<SingleInstance>& first);

  // What a handed-over request does (bring `main` forward). Until set,
  // requests are answered and dropped (the window is shown at start-up anyway).
  void set_on_activate(std::function<void()> on_activate) { on_activate_ = std::move(on_activate); }

 private:
  SingleInstance(platform::FileLock lock, QLocalServer* server);
  void serve_connection();

  platform::FileLock lock_;
  QLocalServer* server_ = nullptr;  // owned as a child
  std::function<void()> on_activate_;
};

// The folder of the lock and the socket in a data folder.
std::string instance_folder(const std::string& data_dir);

// The socket's path for a data folder (beside the lock, or in the runtime
// folder under a hash when that path is too long for a socket address).
std::string instance_socket_path(const std::string& data_dir);

}  // namespace tavlet::host
