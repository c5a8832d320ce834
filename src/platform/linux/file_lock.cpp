#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavlet::platform {
namespace {

std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

Result<FileLock> FileLock::try_lock(const std::filesystem::path& path, Create create) {
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  if (create == Create::kYes) flags |= O_CREAT;
  // The mode of a new file is the ordinary one (umask applied): the screen
  // video is created through here.
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::unexpected(std::string(kLockBusy));
    return std::unexpected(os_error_text(error));
  }
  return FileLock(fd);
}

bool FileLock::is_held(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  // A shared lock conflicts only with an exclusive one.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

Status make_private_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(os_error_text(errno));
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) return std::unexpected("'" + path.string() + "' is a link");
      if (!S_ISDIR(st.st_mode)) return std::unexpected("'" + path.string() + "' is not a folder");
    }
    return std::unexpected(os_error_text(error));
  }
  // Checked and narrowed on the opened folder, so a name swapped meanwhile changes nothing.
  struct stat st{};
  Status result;
  if (::fstat(fd, &st) != 0) {
    result = std::unexpected(os_error_text(errno));
  } else if (st.st_uid != ::geteuid()) {
    result = std::unexpected("'" + path.string() + "' belongs to another user");
  } else if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
    result = std::unexpected(os_error_text(errno));
  }
  ::close(fd);
  return result;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tavlet::platform
