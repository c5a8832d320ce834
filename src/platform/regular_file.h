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
inline constexpr uint64_t kDocumentMaxBytes = 256ull << 20;     // project documents, tracking events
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

// True when `file`, with every link resolved, is an entry directly inside
// `folder` (resolved the same way): a session's input that a planted link
// points elsewhere (another user file, a device) is then refused. False
// when either cannot be resolved.
bool resolves_inside(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace tavlet::platform
