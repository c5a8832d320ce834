#pragma once
// Paths and time texts shared by the project library: the projects folder, the
// '/'-separated path form handed to the editor, and the local/UTC stamps the
// documents carry.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavlet::project {

// The user's Videos folder joined with "Tavlet"; "./Tavlet" when there is none. Not created.
std::filesystem::path projects_root_dir();

// The path as UTF-8 text with '/' separators (base/path_text.h: a '\' in a
// path that starts with '/' is part of a name and stays).
std::string to_forward_slashes(std::string_view text);

// Local wall-clock time "%Y-%m-%d %H:%M:%S" (and "%Y%m%d_%H%M%S" for folder names).
std::string format_local_time(std::time_t when);
std::string format_local_stamp(std::time_t when);
std::string now_local_text();
uint64_t unix_millis_now();

// What follows the last '/' or '\' of `text`, trailing separators not counted;
// empty for a bare drive ("C:"), a ".." component, or no separator-delimited name.
std::string final_path_component(std::string_view text);

// Whether `name` ends in `suffix` (".tavletproj"), letters compared without
// case: "Name.TAVLETPROJ" is a project document as much as "name.tavletproj".
bool ends_with_ignoring_case(std::string_view name, std::string_view suffix);

// A media source as the editor stores it (a plain path or an asset address with
// a "?t=" query): the file name it points at, percent-decoded.
std::string source_file_name(std::string_view source);

// Parses "2025-05-01T10:00:00.000Z" (UTC) or "2025-05-01 23:00:00" (local) to
// seconds since the epoch; nothing for any other text.
std::optional<double> parse_stamp_seconds(std::string_view text);

}  // namespace tavlet::project
