/*
 * Adds the save filter's extension to a typed name that lacks one, and places a bare default name
 * inside a start folder. with_filter_extension takes the plain extensions from the filter's last
 * parenthesised pattern list. It compares the path's last component against each of them, ignoring
 * case, and appends the first extension when none matches.
 */
#include "host/save_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tavlet::host {
namespace {

// "*.tavletproj" patterns inside the last parentheses, without "*.".
std::vector<std::string> filter_extensions(std::string_view filter) {
  std::vector<std::string> extensions;
  const size_t open = filter.rfind('(');
  const size_t close = filter.rfind(')');
  // A filter with no closing parenthesis after its last opening one yields no extensions, so the
  // path is kept as typed.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return extensions;
  std::string_view patterns = filter.substr(open + 1, close - open - 1);
  while (!patterns.empty()) {
    const size_t blank = patterns.find(' ');
    const std::string_view pattern = patterns.substr(0, blank);
    // npos marks the last pattern; blanks in a row give empty patterns, which the "*." check below
    // skips.
    patterns = blank == std::string_view::npos ? std::string_view{} : patterns.substr(blank + 1);
    if (!pattern.starts_with("*.")) continue;
    const std::string_view ext = pattern.substr(2);
    // Wildcard extensions such as "*.*" or "*.t?" are dropped, so "All files (*.*)" yields none.
    if (ext.empty() || ext.find_first_of("*?[") != std::string_view::npos) continue;
    extensions.emplace_back(ext);
  }
  return extensions;
}

bool ends_with_extension(std::string_view name, std::string_view ext) {
  // At least one character must come before the dot: "a.tavletproj" matches, while ".tavletproj"
  // alone does not and becomes ".tavletproj.tavletproj".
  if (name.size() <= ext.size() + 1 || name[name.size() - ext.size() - 1] != '.') return false;
  return std::equal(ext.begin(), ext.end(), name.end() - static_cast<std::ptrdiff_t>(ext.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::string with_filter_extension(std::string_view path, std::string_view name_filter) {
  const std::vector<std::string> extensions = filter_extensions(name_filter);
  const size_t slash = path.rfind('/');
  // A path ending in '/' has an empty name and is returned unchanged.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (extensions.empty() || name.empty()) return std::string(path);
  for (const std::string& ext : extensions) {
    if (ends_with_extension(name, ext)) return std::string(path);
  }
  std::string result(path);
  // A trailing dot is reused, so "myproj." becomes "myproj.tavletproj", not "myproj..tavletproj".
  if (!result.ends_with('.')) result += '.';
  // The filter's first extension wins: "clip" under "(*.mp4 *.webm)" becomes "clip.mp4".
  return result + extensions.front();
}

std::string dialog_start_path(std::string_view default_path, const std::optional<std::string>& start_folder) {
  // For example, "take.mp4" with start folder "/videos" gives "/videos/take.mp4", while
  // "/tmp/take.mp4" is kept as given.
  if (default_path.starts_with('/') || !start_folder || start_folder->empty()) return std::string(default_path);
  std::string start = *start_folder;
  if (!start.ends_with('/')) start += '/';
  return start + std::string(default_path);
}

}  // namespace tavlet::host
