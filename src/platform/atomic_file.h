#pragma once
// Saving a file that matters: a temporary file in the same folder, flushed to
// disk and renamed over the target, so a crash or a full disk never leaves a
// truncated file behind. On failure the target is unchanged and the temporary
// file removed. Any thread.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace tavlet::platform {

enum class FileAccess {
  None,
  Shared,     // the permissions a new file gets under the process umask
  OwnerOnly,  // only the owner may read or write (files that hold what was typed)
};

// Errors are the system's error text, e.g. "No space left on device (os error 28)".
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                             FileAccess access = FileAccess::Shared);

// For a writer that fills a file by name (FFmpeg): a new empty file in
// `target`'s folder, ".tavlet_XXXXXX_<target's name>" (so the extension that
// picks the format is kept), created exclusively. A link planted under any
// name in a session folder is therefore never written through; the caller
// renames the file over `target` when it is complete (rename replaces a link,
// it does not follow it) and removes it otherwise.
Result<std::filesystem::path> reserve_temporary_file(const std::filesystem::path& target);

}  // namespace tavlet::platform
