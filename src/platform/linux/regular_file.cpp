/*
 * Reads regular files with size limits without blocking at open on FIFOs. open_checked opens
 * non-blocking, rejects anything that is not a regular file or is over the limit, then restores
 * blocking reads. The whole-file reader, the size query and RegularFileReader all go through it,
 * and the Fd guard closes the descriptor on every early return.
 */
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
  // The fstat size is only a first check; the read loop enforces the limit again for a file that
  // grows meanwhile.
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
  // Reserving the stat size plus spare_capacity lets the caller append that many bytes later
  // without reallocating, provided the file did not grow.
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
    // Example: max_bytes 100, 90 bytes read and a 20-byte chunk fails because 110 exceeds 100;
    // exactly 100 bytes is accepted.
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

Result<RegularFileReader> RegularFileReader::open(const std::filesystem::path& path) {
  Fd file;
  // UINT64_MAX turns off the size limit, leaving only the regular-file check.
  if (auto size = open_checked(path, UINT64_MAX, file); !size) return std::unexpected(std::move(size.error()));
  RegularFileReader reader(file.fd);
  // Clearing the guard's descriptor hands ownership to the reader, so it is not closed here.
  file.fd = -1;
  return reader;
}

RegularFileReader::RegularFileReader(RegularFileReader&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

RegularFileReader& RegularFileReader::operator=(RegularFileReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

RegularFileReader::~RegularFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

uint64_t RegularFileReader::size() const {
  struct stat st{};
  // The size is taken again on each call, so it follows a changing file; a moved-from reader or a
  // failed fstat reports 0.
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

Result<size_t> RegularFileReader::read_at(uint64_t offset, void* out, size_t length) const {
  size_t done = 0;
  auto* bytes = static_cast<char*>(out);
  while (done < length) {
    const ssize_t n = ::pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    // At end of file the short count is returned, not an error.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool resolves_inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto resolved_file = std::filesystem::canonical(file, ec);
  if (ec) return false;
  const auto resolved_folder = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  // Both paths resolve symlinks first; only a direct child matches, so a file in a subfolder or a
  // path that does not exist gives false.
  return resolved_file.parent_path() == resolved_folder;
}

}  // namespace tavlet::platform
