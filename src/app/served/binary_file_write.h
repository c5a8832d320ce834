#pragma once
// write_binary_file from a page, confined to the folders the program owns:
// a page must not be able to drop bytes anywhere the user can write.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::app {

// True when `target` (symbolic links resolved, its parent folder existing)
// lies strictly inside one of `roots` (which are resolved the same way).
bool is_inside_allowed_folder(const std::filesystem::path& target, std::span<const std::filesystem::path> roots);

// Writes `bytes` to `path`, replacing a file there, through a temporary file
// renamed over it; the parent folder is not created. Errors: the refusal when
// the path is outside `roots` or names a recorded track or video
// (raw_screen.mp4, muxed_screen.mp4, mic_track.wav, system_audio_track.wav),
// else the system's error text.
Status write_confined_binary_file(const std::string& path, std::span<const uint8_t> bytes,
                                  std::span<const std::filesystem::path> roots);

}  // namespace tavlet::app
