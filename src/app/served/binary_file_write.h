#pragma once
// write_binary_file from a page, confined to the current recording session:
// a page must not be able to drop bytes anywhere the user can write, nor
// replace what the session recorded.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

namespace tavlet::app {

// Writes `bytes` to `path` inside `session_dir` (the current session folder),
// replacing a file there, through an exclusive temporary file renamed over it;
// folders are not created. Refused: no current session, a path outside it
// (after "." and ".." are resolved, or through a link on the way), a link at
// the target, and the session's own files (its recorded media, project
// document, tracking events and manifest). Otherwise the system's error text.
Status write_session_binary_file(const std::string& path, std::span<const uint8_t> bytes,
                                 const std::optional<std::string>& session_dir);

}  // namespace tavlet::app
