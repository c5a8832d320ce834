#pragma once
// Where a recording's session folder goes and what it is called: the root
// (the chosen output folder or the projects folder), the sanitised project
// name and the local time stamp, made unique when a folder of that name
// already exists. Any thread; no state.
#include <optional>
#include <string>
#include <string_view>

namespace tavlet::app {

// Keeps the characters of `name` a folder name may carry (Unicode letters and
// numbers, blanks, '-', '_' and the Arabic block; everything else dropped),
// trims blanks at both ends and turns the inner blanks into '_'. Invalid UTF-8
// is dropped.
std::string sanitize_project_name(std::string_view name);

// "<sanitised name>_<stamp>", or "Recording_<stamp>" when nothing usable is left.
std::string session_folder_name(const std::optional<std::string>& project_name, std::string_view stamp);

// The projects folder (Videos/Tavlet, or ./Tavlet) with '/' separators.
std::string default_session_root();

// `output_path` unchanged when not empty, else the projects folder; then
// every '\' made '/'.
std::string session_root(std::string_view output_path);

// "<root>/<name>".
std::string session_folder_path(std::string_view root, std::string_view name);

// The local time "%Y%m%d_%H%M%S" of now.
std::string session_time_stamp();

// Creates `path` (and the folders above it). When a folder of that name
// already exists, the first free "<path>_<n>" (n = 2, 3, ...) is created
// instead, so two recordings never share a folder. Returns the folder used;
// when nothing can be created the plain path (the recording then fails later
// on its own files, as before). `made`, when given, tells whether the folder
// returned was created by this call (and so holds nothing of anyone else's).
std::string create_unique_session_dir(const std::string& path, bool* made = nullptr);

}  // namespace tavlet::app
