#pragma once
// An advisory lock on a file that lasts as long as its owner, and no longer:
// the system drops it when the process ends however it ends, so a lock left by
// a program that was killed never blocks the next one. Two owners conflict
// even inside one process (each holds its own open file). Used to tell a
// screen recording still being written from one cut short, and to keep one
// running program per data folder. Any thread; move-only.
#include <filesystem>

#include "base/result.h"

namespace tavlet::platform {

class FileLock {
 public:
  // Opens (creating it when `create` is set, never through a link) and locks
  // `path` without waiting. Errors: "busy" when another owner holds it, else
  // the system's text.
  enum class Create { kNo = 1, kYes };
  static Result<FileLock> try_lock(const std::filesystem::path& path, Create create);
  // True when another owner holds a lock on `path`; false when it is free,
  // missing or cannot be opened.
  static bool is_held(const std::filesystem::path& path);

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool held() const { return fd_ >= 0; }
  void release();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

inline constexpr std::string_view kLockBusy = "busy";

// Makes `path` a folder only this user can enter (mode 0700), for locks and
// sockets no other local user may take or reach: created when missing,
// narrowed when it is wider. Errors: "'{path}' is a link", "'{path}' is not a
// folder", "'{path}' belongs to another user", else the system's text.
Status make_private_folder(const std::filesystem::path& path);

}  // namespace tavlet::platform
