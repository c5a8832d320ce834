#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/huge_pages.h"

namespace tavlet::platform {
namespace {

std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens without blocking (a FIFO without a writer would otherwise hold the
// caller forever) and checks the descriptor, then turns blocking reads back on.
Result<uint64_t> open_checked(const std::filesystem::path& path, uint64_t max_bytes, Fd& out) {
  out.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (out.fd < 0) return std::unexpected(os_error_text(errno));
  struct stat st{};
  if (::fstat(out.fd, &st) != 0) return std::unexpected(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return fail("'{}' is not a regular file", path.string());
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > max_bytes) return fail("'{}' is larger than {} bytes", path.string(), max_bytes);
  const int flags = ::fcntl(out.fd, F_GETFL);
  if (flags >= 0) ::fcntl(out.fd, F_SETFL, flags & ~O_NONBLOCK);
  return size;
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes,
                                      size_t spare_capacity) {
  Fd file;
  auto size = open_checked(path, max_bytes, file);
  if (!size) return std::unexpected(std::move(size.error()));
  std::string out;
  out.reserve(static_cast<size_t>(*size) + spare_capacity);
  advise_huge_pages(out.data(), out.capacity());
  // A file still growing is read up to the limit, never past it.
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > max_bytes) {
      return fail("'{}' is larger than {} bytes", path.string(), max_bytes);
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

Result<uint64_t> regular_file_size(const std::filesystem::path& path, uint64_t max_bytes) {
  Fd file;
  return open_checked(path, max_bytes, file);
}

bool resolves_inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto resolved_file = std::filesystem::canonical(file, ec);
  if (ec) return false;
  const auto resolved_folder = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  return resolved_file.parent_path() == resolved_folder;
}

}  // namespace tavlet::platform
