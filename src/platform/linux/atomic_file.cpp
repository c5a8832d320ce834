#include "platform/atomic_file.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tavlet::platform {
namespace fs = std::filesystem;

namespace {
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Umask:")) continue;
    const size_t digits = line.find_first_of("01234567", 6);
    unsigned mask = 022;
    if (digits != std::string::npos) std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8);
    return static_cast<mode_t>(mask);
  }
  return 022;
}

std::string os_error_text(int error) { return std::system_category().message(error) + " (os error " + std::to_string(error) + ")"; }
}  // namespace

Status write_file_atomically(const fs::path& target, std::string_view bytes, FileAccess access) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp_name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkostemp creates the file readable and writable by the owner only.
  const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));

  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp_name.c_str());
    return std::unexpected(os_error_text(error));
  };
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (access != FileAccess::OwnerOnly) {
    // The permissions an ordinary new file would get. umask() can only be read
    // by setting it, so read it from /proc where that is possible.
    ::fchmod(fd, 0666 & ~current_umask());
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_name.c_str());
    return std::unexpected(os_error_text(error));
  }
  if (::rename(temp_name.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_name.c_str());
    return std::unexpected(os_error_text(error));
  }
  return {};
}

Result<fs::path> reserve_temporary_file(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string suffix = "_" + target.filename().string();
  std::string name = (folder / (".tavlet_XXXXXX" + suffix)).string();
  const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  ::fchmod(fd, 0666 & ~current_umask());
  ::close(fd);
  return fs::path(name);
}

}  // namespace tavlet::platform
