/*
 * Names and places session folders: sanitize_project_name keeps a name's allowed code points byte
 * for byte, session_folder_name joins the result to a time stamp, the root helpers give
 * '/'-separated paths, and create_unique_session_dir claims a fresh folder by trying numbered
 * names. Nothing is shared between calls.
 */
#include "app/recording/session_folder.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include "base/path_text.h"
#include "project/project_paths.h"

namespace tavlet::app {
namespace {

// Keeps blanks, '-', '_', the 0x0600–0x06FF block, every alphabetic code point and decimal, letter
// or other numbers; punctuation, symbols, controls and white space other than the blank are
// dropped.
bool keeps(UChar32 c) {
  if (c == U' ' || c == U'-' || c == U'_') return true;
  if (c >= 0x0600 && c <= 0x06FF) return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string forward_slashes(std::string text) { return with_forward_slashes(text); }

// A few thousand recordings a second with one name would be needed to run out.
constexpr int kMaxSuffix = 10000;

}  // namespace

std::string sanitize_project_name(std::string_view name) {
  std::string kept;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const int32_t length = static_cast<int32_t>(name.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t begin = i;
    UChar32 c = 0;
    // U8_NEXT moves `i` past one code point and gives a negative `c` for an ill-formed sequence;
    // the bytes from `begin` to `i` are copied as they are, so each kept character keeps its exact
    // encoding. Example: "Été 2024!" keeps "Été 2024" and becomes "Été_2024".
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !keeps(c)) continue;
    kept.append(name.substr(static_cast<size_t>(begin), static_cast<size_t>(i - begin)));
  }
  // Only blanks can be white space now.
  const size_t first = kept.find_first_not_of(' ');
  // A name of blanks only, or with nothing kept, gives empty, which session_folder_name turns into
  // "Recording_<stamp>".
  if (first == std::string::npos) return {};
  const size_t last = kept.find_last_not_of(' ');
  std::string trimmed = kept.substr(first, last - first + 1);
  for (char& c : trimmed) {
    if (c == ' ') c = '_';
  }
  return trimmed;
}

std::string session_folder_name(const std::optional<std::string>& project_name, std::string_view stamp) {
  const std::string sanitized = project_name ? sanitize_project_name(*project_name) : std::string{};
  if (sanitized.empty()) return fmt::format("Recording_{}", stamp);
  return fmt::format("{}_{}", sanitized, stamp);
}

std::string default_session_root() {
  return project::to_forward_slashes(project::projects_root_dir().string());
}

std::string session_root(std::string_view output_path) {
  if (output_path.empty()) return default_session_root();
  return forward_slashes(std::string(output_path));
}

std::string session_folder_path(std::string_view root, std::string_view name) {
  return fmt::format("{}/{}", forward_slashes(std::string(root)), name);
}

std::string session_time_stamp() { return project::format_local_stamp(std::time(nullptr)); }

std::string create_unique_session_dir(const std::string& path, bool* made) {
  namespace fs = std::filesystem;
  if (made) *made = false;
  std::error_code ec;
  const fs::path plain(path);
  // The parents come first so that a failing create_directory below means the candidate exists,
  // not that its parent is missing; this error is not checked.
  if (plain.has_parent_path()) fs::create_directories(plain.parent_path(), ec);
  // create_directory is the atomic test: it reports false for a folder that exists.
  for (int n = 1; n <= kMaxSuffix; ++n) {
    // n = 1 tries the path itself, then "<path>_2", "<path>_3", and so on.
    std::string candidate = n == 1 ? path : fmt::format("{}_{}", path, n);
    ec.clear();
    if (fs::create_directory(fs::path(candidate), ec)) {
      if (made) *made = true;
      return candidate;
    }
    // Any error other than "exists" ends the search, and the plain path is returned with `made`
    // left false.
    if (ec && ec != std::errc::file_exists) break;  // cannot create here at all
  }
  return path;
}

}  // namespace tavlet::app
