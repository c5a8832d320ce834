/*
 * Checks a page's write request against the current session folder before passing it to the atomic
 * writer. The target must normalise to an absolute path strictly below the session, reached either
 * by the session's recorded path or by its canonical one. Its file name must also not match one of
 * the session's own media or document names, compared without regard to ASCII case. The session's
 * parent folders are resolved but its own name is kept, so a link standing in its place is left
 * for the writer to refuse.
 */
#include "app/served/binary_file_write.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/atomic_file.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 6> kRecordedMedia = {"raw_screen.mp4",         "raw_screen.recording.mp4",
                                                            "muxed_screen.mp4",       "mic_track.wav",
                                                            "system_audio_track.wav", "raw_webcam.mp4"};
constexpr std::array<std::string_view, 5> kSessionDocuments = {
    "project.tavletproj", "project.json", "tracking_events.json", "tracking_events.partial.jsonl",
    "capture_manifest.json"};

// Case-insensitive, so "Raw_Screen.MP4" matches "raw_screen.mp4"; lengths are compared first
// because this form of std::equal reads as many characters of `name` as `file` has.
bool names_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::any_of(names, [&](std::string_view file) {
    return file.size() == name.size() && std::equal(file.begin(), file.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

// `path` below `folder`, both taken lexically; nothing when it is not.
std::optional<fs::path> below(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder.lexically_normal());
  // An empty result (different roots), "." (the folder itself) and a leading ".." (outside it) are
  // all refused, so only a strict descendant passes.
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
  return relative;
}

}  // namespace

Status write_session_binary_file(const std::string& path, std::span<const uint8_t> bytes,
                                 const std::optional<std::string>& session_dir) {
  const auto refuse_outside = [&] {
    return fail("Refusing to write '{}': only files inside the current session folder can be written", path);
  };
  // With no session recorded, or an empty one, every write is refused.
  if (!session_dir || session_dir->empty()) return refuse_outside();
  const fs::path target = fs::path(path).lexically_normal();
  // A relative target would depend on the working directory; normalising first folds "a/../" steps
  // so below() sees where the path really ends up.
  if (!target.is_absolute()) return refuse_outside();
  // The folders above the session are resolved, the session folder itself is
  // not: a link swapped in for it must be refused when it is opened, not
  // followed here.
  fs::path recorded = fs::path(*session_dir).lexically_normal();
  // A trailing slash leaves an empty file name: "/s/sess/" becomes "/s/sess", so the last
  // component is the session's own name.
  if (!recorded.has_filename()) recorded = recorded.parent_path();
  std::error_code ec;
  const fs::path session = fs::canonical(recorded.parent_path(), ec) / recorded.filename();
  // canonical fails when the parent does not exist, and a last component of ".." would step out of
  // the resolved parent, so both are refused.
  if (ec || recorded.filename() == "..") return refuse_outside();
  // The path may name the session by the path it was recorded under or by its canonical one.
  auto relative = below(target, fs::path(*session_dir));
  // Example: a session recorded as "/home/u/link/sess", with link resolving to "/data", admits
  // "/data/sess/a.bin" only through this second check.
  if (!relative) relative = below(target, session);
  if (!relative) return refuse_outside();

  const std::string name = target.filename().string();
  // Only the file name is compared, so these names are refused in subfolders of the session too.
  if (names_one_of(name, kRecordedMedia)) {
    return fail("Refusing to write '{}': a session's recorded media cannot be overwritten", path);
  }
  if (names_one_of(name, kSessionDocuments)) {
    return fail("Refusing to write '{}': a session's project, tracking and manifest files cannot be overwritten",
                path);
  }
  auto written = platform::write_file_below(
      session, *relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Other writer errors are returned as they are; only the link refusal is reworded with the path.
  if (!written && written.error().ends_with("is a link")) {
    return fail("Refusing to write '{}': {}", path, written.error());
  }
  return written;
}

}  // namespace tavlet::app
