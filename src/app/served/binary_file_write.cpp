#include "app/served/binary_file_write.h"

#include <optional>
#include <string_view>
#include <system_error>

#include "platform/atomic_file.h"

namespace tavlet::app {
namespace {

std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  if (ec) return std::nullopt;
  return canonical;
}

bool strictly_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto in = inner.begin();
  for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
    if (out->empty()) continue;  // the empty element after a trailing '/'
    if (in == inner.end() || *in != *out) return false;
  }
  return in != inner.end();
}

}  // namespace

bool is_inside_allowed_folder(const std::filesystem::path& target, std::span<const std::filesystem::path> roots) {
  std::error_code ec;
  const auto target_path = resolved(target);
  if (!target_path || !std::filesystem::is_directory(target_path->parent_path(), ec)) return false;
  for (const auto& root : roots) {
    const auto root_path = resolved(root);
    if (root_path && std::filesystem::is_directory(*root_path, ec) && strictly_inside(*target_path, *root_path)) {
      return true;
    }
  }
  return false;
}

Status write_confined_binary_file(const std::string& path, std::span<const uint8_t> bytes,
                                  std::span<const std::filesystem::path> roots) {
  if (!is_inside_allowed_folder(path, roots)) {
    return fail("Refusing to write '{}': only files inside the current session folder or the projects folder "
                "can be written",
                path);
  }
  // The recordings themselves are never the page's to replace, under their
  // own name or through a link that resolves to one.
  static constexpr std::string_view kRecorded[] = {"raw_screen.mp4", "muxed_screen.mp4", "mic_track.wav",
                                                   "system_audio_track.wav"};
  const auto target = resolved(path);
  for (const auto name : kRecorded) {
    if (std::filesystem::path(path).filename() == name || (target && target->filename() == name)) {
      return fail("Refusing to write '{}': a session's recorded media cannot be overwritten", path);
    }
  }
  return platform::write_file_atomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tavlet::app
