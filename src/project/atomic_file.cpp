/*
 * Saves a file by writing the bytes to a hidden temporary file beside the target, syncing and
 * closing it, then renaming it over the target; on any failure the temporary file is removed and
 * the system's error text is returned.
 */
#include "project/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tavlet::project {
namespace fs = std::filesystem;

namespace {
std::string os_error_text(int error) { return std::system_category().message(error) + " (os error " + std::to_string(error) + ")"; }
}  // namespace

Status write_file_atomically(const fs::path& target, std::string_view bytes) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // For "a/doc.tavletproj" this gives "a/.doc.tavletproj.XXXXXX", which mkstemp rewrites in place
  // (hence a mutable string); being in the target's own folder keeps the later rename on one
  // filesystem.
  std::string temp_name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp_name.data());
  if (fd < 0) return std::unexpected(os_error_text(errno));

  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp_name.c_str());
    return std::unexpected(os_error_text(error));
  };
  std::string_view rest = bytes;
  // write may take fewer bytes than asked, so the loop advances by what was written and retries on
  // EINTR.
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  // Keep the permissions an ordinary new file would get (mkstemp makes it 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // The data must be on disk before the rename makes it the target.
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_name.c_str());
    return std::unexpected(os_error_text(error));
  }
  // rename replaces the target in one step, so readers see either the old file or the complete new
  // one.
  if (::rename(temp_name.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_name.c_str());
    return std::unexpected(os_error_text(error));
  }
  return {};
}

}  // namespace tavlet::project
