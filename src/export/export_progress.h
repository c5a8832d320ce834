#pragma once
// What an offline export tells the outside: the free-space check, the
// "offline-export-progress" payloads and the finished payload.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavlet::exporter {

inline constexpr uint64_t kMinFreeBytes = 524'288'000;  // 500 MiB
inline constexpr int64_t kProgressIntervalMs = 200;
inline constexpr uint64_t kMinOutputBytes = 1024;

// Bytes available to this user on the volume of `path` (the path itself when
// it is a folder, else its parent folder); nothing when the system cannot tell.
std::optional<uint64_t> free_disk_bytes(const std::string& path);
// The low-space message when `free` is known and below the limit.
std::optional<std::string> low_space_message(std::optional<uint64_t> free);

// {"progressPercent","currentFrame","totalFrames","renderFps","etaSecs"}.
nlohmann::ordered_json progress_payload(uint64_t current, uint64_t total, double elapsed_s);
void emit_offline_export_progress(uint64_t current, uint64_t total, double elapsed_s);

nlohmann::ordered_json finished_payload(const std::string& output_path);

}  // namespace tavlet::exporter
