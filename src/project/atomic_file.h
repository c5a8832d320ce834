#pragma once
// Saving a file that matters: write a temporary file in the same folder, flush
// and fsync it, then rename it over the target, so a crash or a full disk never
// leaves a truncated document behind.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace tavlet::project {

// Errors are the system's error text.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavlet::project
