#pragma once
// Reading files named by paths the program was given: by a page, by a stored
// document, by a session folder someone else may have prepared. Such a path
// may name a FIFO, a device (/dev/zero), one of the program's own pipes
// (/proc/self/fd/N) or a link to any of them; reading those blocks for good or
// never ends. The file is opened without blocking and checked on the opened
// descriptor, so a name swapped between a check and the open changes nothing.
// Any thread.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace tavlet::platform {

// Size limits by kind of file, for callers to pick from.
inline constexpr uint64_t kSmallJsonMaxBytes = 4ull << 20;      // manifests, tracking snapshots, probes
// Project documents and tracking events are the program's own files and are
// never refused for their size: an hour of 60 Hz pointer moves writes about
// 40 MB of events (a fast mouse reporting 1000 times a second ten times that),
// and documents written by older builds held the events twice. The bound only
// keeps a huge file that is not ours (a disk image renamed) from being read
// whole.
inline constexpr uint64_t kDocumentMaxBytes = 8ull << 30;
inline constexpr uint64_t kWavMaxBytes = (4ull << 30) + 4096;  // a RIFF file cannot be larger

// The whole content of a regular file of at most `max_bytes`. Errors: the
// system's text for a failed open ("No such file or directory (os error 2)"),
// "'{path}' is not a regular file", "'{path}' is larger than {max} bytes".
// `spare_capacity` bytes are reserved past the content, for a parser that
// reads ahead of the text's end, so it need not copy the text.
Result<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes,
                                      size_t spare_capacity = 0);

// The size of a regular file, with the same checks and errors as above
// (nothing is read). For files handed to another reader or to FFmpeg.
Result<uint64_t> regular_file_size(const std::filesystem::path& path, uint64_t max_bytes);

// A regular file opened once and read at any offset, with the checks of
// read_regular_file (no size limit: the caller reads what it needs). For
// files too large to hold, such as an hour of recorded audio. Move-only; one
// thread at a time.
class RegularFileReader {
 public:
  static Result<RegularFileReader> open(const std::filesystem::path& path);
  RegularFileReader(RegularFileReader&& other) noexcept;
  RegularFileReader& operator=(RegularFileReader&& other) noexcept;
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;
  ~RegularFileReader();

  // The file's size now (it may grow while a recorder writes it).
  uint64_t size() const;
  // Reads up to `length` bytes at `offset` into `out`; fewer at the end of
  // the file. Returns the bytes read.
  Result<size_t> read_at(uint64_t offset, void* out, size_t length) const;

 private:
  explicit RegularFileReader(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// True when `file`, with every link resolved, is an entry directly inside
// `folder` (resolved the same way): a session's input that a planted link
// points elsewhere (another user file, a device) is then refused. False
// when either cannot be resolved.
bool resolves_inside(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace tavlet::platform
