#pragma once
// Saving a file that matters: a temporary file in the same folder, flushed to
// disk and renamed over the target, so a crash or a full disk never leaves a
// truncated file behind. On failure the target is unchanged and the temporary
// file removed. Any thread.
#include <filesystem>
#include <optional>
#include <string>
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

// Writes `bytes` to the file `relative` names below `folder` (plain names:
// no "." or "..", no leading '/'), through an exclusive temporary file
// renamed over it. `folder` itself is opened without following a link at its
// last step, and every step below it is taken from the opened folder the same
// way, so no link (planted or swapped in while this runs) leads the bytes
// outside `folder`; a link there, on the way or at the target is refused with
// "'{name}' is a link". Errors otherwise are the system's text.
Status write_file_below(const std::filesystem::path& folder, const std::filesystem::path& relative,
                        std::string_view bytes);

// Puts a complete temporary file (from reserve_temporary_file) in place: its
// content flushed to disk, renamed over `target`, and the rename itself made
// durable, so a power cut afterwards finds either the old file or the whole
// new one. On failure the temporary file is removed and the target unchanged.
Status commit_temporary_file(const std::filesystem::path& temporary, const std::filesystem::path& target);

// For a name that one of the writers above gives its temporary files
// (".tavlet_XXXXXX_<name>", ".<name>.XXXXXX", ".<name>.<pid>.<count>.<ns>"),
// the name of the file it was to become; nothing for any other name. A
// writer killed midway leaves its temporary file under such a name.
std::optional<std::string> temporary_file_target(std::string_view name);

// The same for a file that is not a temporary one: flushed, renamed, the
// rename made durable; on failure nothing is removed.
Status rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tavlet::platform
