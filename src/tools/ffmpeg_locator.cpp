/*
 * Finds the ffmpeg and ffprobe programs by checking a fixed list of candidate paths under the
 * local data folder and the executable's folder, falling back to the bare name for a PATH lookup.
 * extract_binaries copies both programs from the resource folder into the local data folder, where
 * later searches look first. current_tool_folders gathers the folders both need, including the
 * local data folder only after the setup step stored the application handle.
 */
#include "tools/ffmpeg_locator.h"

#include <array>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "platform/executable_path.h"
#include "platform/known_folders.h"
#include "tools/setup_state.h"

namespace tavlet::tools {
namespace {

namespace fs = std::filesystem;

const Logger kLog{"bin_finder"};

// Present: an entry whose metadata can be read; nothing checks it is runnable.
bool present(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // Adds a '/' only when missing: join("/a", "b") and join("/a/", "b") both give /a/b.
  if (!out.ends_with('/')) out += '/';
  out += name;
  return out;
}

std::optional<std::string> parent_of(const std::optional<std::string>& dir) {
  if (!dir) return std::nullopt;
  const fs::path p(*dir);
  if (!p.has_relative_path()) return std::nullopt;  // "/" has no parent
  auto parent = p.parent_path();
  // A relative single name such as app has an empty parent and also yields nothing.
  if (parent.empty()) return std::nullopt;
  return parent.string();
}

enum class Tool { Ffmpeg, Ffprobe };

std::string find_tool(Tool tool, const ToolFolders& folders) {
  const std::string name = tool == Tool::Ffmpeg ? "ffmpeg" : "ffprobe";
  std::vector<std::string> candidates;
  // Candidates are tried in this order: the local data folder, beside the executable, its
  // resources folder, then the parent and the parent's resources; ffprobe skips the bare parent.
  if (folders.local_data_dir) candidates.push_back(join(*folders.local_data_dir, name));
  if (folders.exe_dir) {
    candidates.push_back(join(*folders.exe_dir, name));
    candidates.push_back(join(join(*folders.exe_dir, "resources"), name));
    if (auto parent = parent_of(folders.exe_dir)) {
      if (tool == Tool::Ffmpeg) candidates.push_back(join(*parent, name));
      candidates.push_back(join(join(*parent, "resources"), name));
    }
  }
  for (const auto& candidate : candidates) {
    if (present(candidate)) return candidate;
  }
  if (tool == Tool::Ffmpeg) kLog.info("WARNING: ffmpeg not found in known paths, falling back to PATH");
  // The bare name is left for the process spawn to resolve; only ffmpeg logs the warning.
  return name;
}

// Copies `source` to `target` through a temporary name in the target's folder,
// so that an interrupted copy never leaves a truncated program that the
// locators would prefer from then on.
Status copy_tool(const std::string& source, const std::string& target) {
  // A random suffix keeps concurrent extractions from sharing one partial file.
  const std::string partial = target + ".partial-" + std::to_string(std::random_device{}());
  std::error_code ec;
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);  // keeps the mode bits
  // The rename runs only after a complete copy, so the target name appears whole or not at all.
  if (!ec) fs::rename(partial, target, ec);
  if (ec) {
    std::error_code ignored;
    // Either failure removes the partial file and reports the error text.
    fs::remove(partial, ignored);
    return std::unexpected(ec.message());
  }
  return ok();
}

}  // namespace

ToolFolders current_tool_folders() {
  ToolFolders folders;
  // The local data folder joins the search only once the application handle is stored.
  if (app_handle_stored()) folders.local_data_dir = platform::local_data_dir();
  if (auto exe = platform::executable_path()) {
    auto dir = fs::path(*exe).parent_path();
    if (!dir.empty()) folders.exe_dir = dir.string();
  }
  // Resources are looked up beside the executable.
  folders.resource_dir = folders.exe_dir;
  return folders;
}

std::string find_ffmpeg_in(const ToolFolders& folders) { return find_tool(Tool::Ffmpeg, folders); }
std::string find_ffprobe_in(const ToolFolders& folders) { return find_tool(Tool::Ffprobe, folders); }
std::string find_ffmpeg() { return find_ffmpeg_in(current_tool_folders()); }
std::string find_ffprobe() { return find_ffprobe_in(current_tool_folders()); }

Status extract_binaries_into(const std::string& local_data_dir, const ToolFolders& folders) {
  std::error_code ec;
  fs::create_directories(local_data_dir, ec);
  if (ec) return std::unexpected(ec.message());
  if (!folders.resource_dir) return fail("Failed to resolve the resource folder");

  const std::array<std::string, 2> names = {"ffmpeg", "ffprobe"};
  std::array<std::optional<std::string>, 2> sources;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& r = *folders.resource_dir;
    // For each program the first present one wins: the resource folder, its resources subfolder,
    // its _up_ subfolder, then the folder above through a ../ path.
    for (const std::string& candidate : {join(r, names[i]), join(join(r, "resources"), names[i]),
                                         join(join(r, "_up_"), names[i]), join(r, "../" + names[i])}) {
      if (present(candidate)) {
        sources[i] = candidate;
        break;
      }
    }
  }
  // A complete pair beside the executable, or in its parent, fills only the gaps.
  if ((!sources[0] || !sources[1]) && folders.exe_dir) {
    std::vector<std::string> pair_dirs = {*folders.exe_dir};
    if (auto parent = parent_of(folders.exe_dir)) pair_dirs.push_back(*parent);
    for (const auto& dir : pair_dirs) {
      const std::string a = join(dir, names[0]);
      const std::string b = join(dir, names[1]);
      if (!present(a) || !present(b)) continue;
      if (!sources[0]) sources[0] = a;
      if (!sources[1]) sources[1] = b;
      break;
    }
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // A missing source fails even when the target already exists, since this check comes first.
    if (!sources[i]) return fail("{} source binary not found in resources or workspace root", names[i]);
    const std::string target = join(local_data_dir, names[i]);
    // An existing target is never replaced, whatever its content.
    if (present(target)) continue;
    kLog.info("Extracting {} to AppData from {}", names[i], *sources[i]);
    // A failed copy stops at once; ffmpeg is handled before ffprobe.
    if (auto copied = copy_tool(*sources[i], target); !copied) return copied;
  }
  return ok();
}

Status extract_binaries() {
  auto local = platform::local_data_dir();
  if (!local) return fail("Failed to resolve the local data folder");
  ToolFolders folders = current_tool_folders();
  return extract_binaries_into(*local, folders);
}

}  // namespace tavlet::tools
