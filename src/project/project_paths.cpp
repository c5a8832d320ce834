/*
 * Locates the projects folder, formats local time stamps, parses stamp texts back to epoch
 * seconds, and extracts file names from paths and from editor media sources. Both formatters share
 * one strftime helper over localtime_r. The parser accepts only two layouts: a fixed 19-character
 * local one, read through mktime, or a UTC one ending in 'Z', read through timegm.
 * source_file_name strips the scheme, host, query and percent escapes, then leaves the choice of
 * name to final_path_component.
 */
#include "project/project_paths.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include "base/path_text.h"
#include "platform/known_folders.h"

namespace tavlet::project {
namespace fs = std::filesystem;

fs::path projects_root_dir() {
  auto videos = platform::known_folder(platform::KnownFolder::Videos);
  return (videos ? fs::path(*videos) : fs::path(".")) / "Tavlet";
}

std::string to_forward_slashes(std::string_view text) { return with_forward_slashes(text); }


namespace {
std::string format_with(std::time_t when, const char* pattern) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[64];
  // strftime answers 0 when the text would not fit in 64 bytes, which gives an empty string; the
  // patterns used here need at most 19 characters.
  const size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, n);
}

bool read_int(std::string_view text, size_t pos, size_t len, int& out) {
  if (pos + len > text.size()) return false;
  const char* first = text.data() + pos;
  auto [ptr, ec] = std::from_chars(first, first + len, out);
  // All len characters must be consumed, so "0a" in a two-digit field fails, and so does a field
  // that runs past the end of the text.
  return ec == std::errc() && ptr == first + len;
}
}  // namespace

std::string format_local_time(std::time_t when) { return format_with(when, "%Y-%m-%d %H:%M:%S"); }
std::string format_local_stamp(std::time_t when) { return format_with(when, "%Y%m%d_%H%M%S"); }
std::string now_local_text() { return format_local_time(std::time(nullptr)); }

uint64_t unix_millis_now() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string final_path_component(std::string_view text) {
  // In a path that starts with '/', a '\' belongs to a name (base/path_text.h).
  const std::string_view separators = text.starts_with('/') ? "/" : "/\\";
  while (!text.empty() && separators.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  const size_t cut = text.find_last_of(separators);
  std::string_view last = cut == std::string_view::npos ? text : text.substr(cut + 1);
  // With no separator left, a colon marks a drive form such as "C:", which has no name.
  if (cut == std::string_view::npos && last.find(':') != std::string_view::npos) return {};
  if (last == "..") return {};
  if (cut == std::string_view::npos && last.empty()) return {};
  return std::string(last);
}

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

std::string source_file_name(std::string_view source) {
  std::string_view path = source;
  if (const size_t scheme = path.find("://"); scheme != std::string_view::npos) {
    path.remove_prefix(scheme + 3);
    const size_t slash = path.find('/');  // skip the host ("localhost")
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
  }
  if (const size_t query = path.find_first_of("?#"); query != std::string_view::npos) path = path.substr(0, query);
  std::string decoded;
  decoded.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    int value = 0;
    // A '%' becomes one byte only when the two characters after it read fully in base 16 ("%20" is
    // a space); otherwise it is copied as is.
    if (path[i] == '%' && i + 2 < path.size() &&
        std::from_chars(path.data() + i + 1, path.data() + i + 3, value, 16).ptr == path.data() + i + 3) {
      decoded += static_cast<char>(value);
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  // "/C:\Users\..." from a legacy address is a Windows path, not one of this system.
  if (decoded.size() > 2 && decoded[0] == '/' && decoded[2] == ':' && std::isalpha(static_cast<unsigned char>(decoded[1]))) {
    decoded.erase(0, 1);
  }
  return final_path_component(decoded);
}

std::optional<double> parse_stamp_seconds(std::string_view text) {
  std::tm parts{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return std::nullopt;
  if (!read_int(text, 0, 4, year) || !read_int(text, 5, 2, month) || !read_int(text, 8, 2, day) ||
      !read_int(text, 11, 2, hour) || !read_int(text, 14, 2, minute) || !read_int(text, 17, 2, second)) {
    return std::nullopt;
  }
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  if (text[10] == ' ' && text.size() == 19) {
    parts.tm_isdst = -1;
    return static_cast<double>(std::mktime(&parts));
  }
  if (text[10] != 'T' || text.back() != 'Z') return std::nullopt;
  double fraction = 0;
  // The fraction is the digits between '.' and the final 'Z': "...:00.250Z" reads 250 over a scale
  // of 1000, adding 0.25 s; more digits than an int holds fail the read.
  if (text.size() > 20 && text[19] == '.') {
    std::string_view digits = text.substr(20, text.size() - 21);
    int value = 0;
    if (digits.empty() || !read_int(text, 20, digits.size(), value)) return std::nullopt;
    double scale = 1;
    for (size_t i = 0; i < digits.size(); ++i) scale *= 10;
    fraction = value / scale;
  } else if (text.size() != 20) {
    return std::nullopt;
  }
  return static_cast<double>(timegm(&parts)) + fraction;
}

}  // namespace tavlet::project
