/*
 * Writes files so that a reader sees either the old content or all of the new one. The bytes go
 * into a hidden temporary file in the target's folder, are flushed with fsync, and then the file
 * is renamed over the target. write_file_atomically does all of this in one call.
 * reserve_temporary_file only creates an empty file for the caller to fill; commit_temporary_file
 * then renames it durably or deletes it. write_file_below reaches the target one directory
 * descriptor at a time and refuses links. temporary_file_target maps a leftover temporary name
 * back to the file it was meant for.
 */
#include "platform/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <vector>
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
// Parses the octal "Umask:" line of /proc/self/status, so "Umask:\t0027" gives 027. It falls back
// to 022 when the file or line is missing, and from_chars leaves the 022 in place if no digits
// parse.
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

// The temporary file sits in the target's own folder because rename replaces a file atomically
// only within one filesystem.
Status write_file_atomically(const fs::path& target, std::string_view bytes, FileAccess access) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // For example, "/a/b.json" gives "/a/.b.json.XXXXXX", and mkostemp fills in the six X's.
  std::string temp_name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkostemp creates the file readable and writable by the owner only.
  const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));

  // Closes and unlinks the temporary file, so a failed write leaves no stray file behind.
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp_name.c_str());
    return std::unexpected(os_error_text(error));
  };
  std::string_view rest = bytes;
  // A write may take fewer bytes than offered, and EINTR means a retry, so the loop runs until
  // every byte is written.
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  // OwnerOnly keeps mkostemp's owner-only mode. Otherwise the file gets 0666 masked by the umask,
  // so a umask of 022 gives 0644.
  if (access != FileAccess::OwnerOnly) {
    // The permissions an ordinary new file would get. umask() can only be read
    // by setting it, so read it from /proc where that is possible.
    ::fchmod(fd, 0666 & ~current_umask());
  }
  // The data must reach the disk before the rename, so the target never names a file whose content
  // is still unwritten.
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

// For "/a/b.json" this gives "/a/.tavlet_XXXXXX_b.json"; mkostemps keeps the "_b.json" suffix and
// fills in the X's. The file is left empty and closed for the caller to fill.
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

namespace {

// Closes its descriptor when it goes out of scope. Code that closes the descriptor itself sets fd
// to -1 so it is not closed twice.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A name no other writer uses: the process, a counter and the clock.
std::string temporary_name(const std::string& target) {
  // Static and atomic, so two calls in the same nanosecond still get different names.
  static std::atomic<uint64_t> counter{0};
  struct timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return "." + target + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + "." +
         std::to_string(now.tv_nsec);
}

}  // namespace

// Every component of relative must be a plain name. "a/../b", "/x" (its "/" part) and a trailing
// slash (an empty part) all give EINVAL.
Status write_file_below(const fs::path& folder, const fs::path& relative, std::string_view bytes) {
  std::vector<std::string> names;
  for (const auto& part : relative) {
    const std::string name = part.string();
    if (name.empty() || name == "." || name == ".." || name == "/") return std::unexpected(os_error_text(EINVAL));
    names.push_back(name);
  }
  if (names.empty()) return std::unexpected(os_error_text(EINVAL));
  Fd dir;
  // With O_NOFOLLOW, a folder that is a link fails to open. lstat then tells that case apart to
  // give a clearer message.
  dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir.fd < 0) {
    const int error = errno;
    struct stat st{};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return std::unexpected("'" + folder.filename().string() + "' is a link");
    }
    return std::unexpected(os_error_text(error));
  }
  // Opens each directory relative to the one before it, so "x/y/f.txt" opens x, then y, and keeps
  // f.txt for the write. Because of O_NOFOLLOW, a link at any level is refused, not followed.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const int next = ::openat(dir.fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int error = errno;
      struct stat st{};
      if (::fstatat(dir.fd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return std::unexpected("'" + names[i] + "' is a link");
      }
      return std::unexpected(os_error_text(error));
    }
    ::close(dir.fd);
    dir.fd = next;
  }
  const std::string& target = names.back();
  struct stat st{};
  // A target that does not exist yet is allowed. One that exists must be a regular file.
  if (::fstatat(dir.fd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return std::unexpected("'" + target + "' is a link");
    if (!S_ISREG(st.st_mode)) return std::unexpected(os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  }
  const std::string temp = temporary_name(target);
  Fd file;
  // O_EXCL refuses an entry that already has this name. The 0666 mode is still narrowed by the
  // umask.
  file.fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file.fd < 0) return std::unexpected(os_error_text(errno));
  auto abandon = [&](int error) {
    ::unlinkat(dir.fd, temp.c_str(), 0);
    return std::unexpected(os_error_text(error));
  };
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(file.fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(file.fd) != 0) return abandon(errno);
  if (::close(file.fd) != 0) {
    // Marked closed before abandon, so Fd's destructor does not close the descriptor again.
    file.fd = -1;
    return abandon(errno);
  }
  file.fd = -1;
  // Renames within the same directory descriptor. The fsync of the directory that follows makes
  // the rename itself durable, as a best effort.
  if (::renameat(dir.fd, temp.c_str(), dir.fd, target.c_str()) != 0) return abandon(errno);
  (void)::fsync(dir.fd);
  return {};
}

Status rename_durably(const fs::path& from, const fs::path& to) {
  // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from hanging on a FIFO before fstat
  // rejects it.
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(os_error_text(EINVAL));
  }
  const bool synced = ::fsync(fd) == 0;
  // Saved before close can overwrite errno.
  const int sync_error = errno;
  ::close(fd);
  if (!synced) return std::unexpected(os_error_text(sync_error));
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(os_error_text(errno));
  const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

Status commit_temporary_file(const fs::path& temporary, const fs::path& target) {
  auto renamed = rename_durably(temporary, target);
  // On failure the temporary file is removed; on success it no longer exists under that name.
  if (!renamed) ::unlink(temporary.c_str());
  return renamed;
}

namespace {

// Empty text counts as a mismatch, so an empty segment never passes a pattern.
bool all_of_class(std::string_view text, int (*is_class)(int)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) { return is_class(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::optional<std::string> temporary_file_target(std::string_view name) {
  // The C library's mkstemp family puts six letters or digits in place of "XXXXXX".
  constexpr size_t kUnique = 6;
  constexpr std::string_view kReservedPrefix = ".tavlet_";
  // Every pattern starts with '.', so other names are never taken for temporary files.
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  // For example, ".tavlet_a1B2c3_b.json" gives "b.json". The length test ensures at least one
  // character follows the '_'.
  if (name.starts_with(kReservedPrefix) && name.size() > kReservedPrefix.size() + kUnique + 1 &&
      all_of_class(name.substr(kReservedPrefix.size(), kUnique), isalnum) &&
      name[kReservedPrefix.size() + kUnique] == '_') {
    return std::string(name.substr(kReservedPrefix.size() + kUnique + 1));
  }
  const std::string_view rest = name.substr(1);
  // ".<name>.<pid>.<count>.<ns>" (write_file_below); tried first, as its last
  // number may have the six characters of the next pattern.
  std::string_view head = rest;
  int numbers = 0;
  for (; numbers < 3; ++numbers) {
    const size_t dot = head.rfind('.');
    // Strips up to three all-digit trailing segments. dot == 0 stops before the name part would
    // become empty.
    if (dot == std::string_view::npos || dot == 0 || !all_of_class(head.substr(dot + 1), isdigit)) break;
    head = head.substr(0, dot);
  }
  // For example, ".b.json.1234.0.56789" gives "b.json".
  if (numbers == 3) return std::string(head);
  // ".<name>.XXXXXX" (write_file_atomically)
  const size_t dot = rest.rfind('.');
  // For example, ".b.json.Ab12Cd" gives "b.json": the last segment has exactly six letters or
  // digits.
  if (dot != std::string_view::npos && dot > 0 && rest.size() - dot - 1 == kUnique &&
      all_of_class(rest.substr(dot + 1), isalnum)) {
    return std::string(rest.substr(0, dot));
  }
  return std::nullopt;
}

}  // namespace tavlet::platform
