/*
 * Turns an export's state into what the outside sees. free_disk_bytes asks the filesystem for the
 * space left on the destination's volume, low_space_message turns a known figure under
 * kMinFreeBytes into the user's warning, and progress_payload derives percent, render speed and
 * seconds left from the frame counts and elapsed time, which emit_offline_export_progress sends as
 * an "offline-export-progress" event.
 */
#include "export/export_progress.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "base/events.h"

namespace tavlet::exporter {
namespace fs = std::filesystem;

std::optional<uint64_t> free_disk_bytes(const std::string& path) {
  std::error_code ec;
  fs::path p(path);
  // A path that is not an existing folder, such as an output file not yet written, is judged by
  // its parent; a failed is_directory leaves no trace, since fs::space resets ec and alone decides
  // the result.
  fs::path folder = fs::is_directory(p, ec) ? p : p.parent_path();
  // A bare file name has an empty parent, so the name itself is queried.
  if (folder.empty()) folder = p;
  const fs::space_info info = fs::space(folder, ec);
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(info.available);
}

std::optional<std::string> low_space_message(std::optional<uint64_t> free) {
  // Unknown space never warns; e.g. 314,572,800 bytes free reads "only 300 MB available".
  if (!free || *free >= kMinFreeBytes) return std::nullopt;
  return fmt::format(
      "Low disk space: only {} MB available on destination drive. At least 500 MB is required "
      "for export.",
      *free / 1'048'576);
}

nlohmann::ordered_json progress_payload(uint64_t current, uint64_t total, double elapsed_s) {
  const double elapsed = std::max(elapsed_s, 0.001);
  const double fps = double(current) / elapsed;
  uint64_t percent = 0, eta = 0;
  if (total != 0) {
    // Held at 99 at most; e.g. 450 of 900 frames after 15 s gives 50 percent, 30 fps and an ETA of
    // 15 s.
    const double p = std::round(std::min(double(current) / double(total) * 100.0, 99.0));
    percent = static_cast<uint64_t>(std::clamp(p, 0.0, 4294967295.0));
    if (fps > 0.01) {
      const double left = total > current ? double(total - current) : 0.0;
      eta = static_cast<uint64_t>(std::round(left / fps));
    }
  }
  nlohmann::ordered_json j;
  j["progressPercent"] = percent;
  j["currentFrame"] = current;
  j["totalFrames"] = total;
  const double render = std::round(fps * 10.0) / 10.0;
  if (std::isfinite(render)) j["renderFps"] = render;
  else j["renderFps"] = nullptr;
  j["etaSecs"] = eta;
  return j;
}

void emit_offline_export_progress(uint64_t current, uint64_t total, double elapsed_s) {
  emit_event("offline-export-progress", progress_payload(current, total, elapsed_s));
}

nlohmann::ordered_json finished_payload(const std::string& output_path) {
  nlohmann::ordered_json j;
  j["outputPath"] = output_path;
  return j;
}

}  // namespace tavlet::exporter
