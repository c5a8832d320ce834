#pragma once
// The name a save dialog answers: a name typed without the chosen filter's
// extension gets it, so "myproj" under "Tavlet Project (*.tavletproj)" is
// saved as "myproj.tavletproj" (the project save and the export only take
// names with their own extensions).
#include <optional>
#include <string>
#include <string_view>

namespace tavlet::host {

// `name_filter` is the dialog's filter text, "Name (*.a *.b)". The path is
// returned unchanged when its name already ends with one of the filter's
// extensions (any case), or when the filter names none ("*", "*.*").
std::string with_filter_extension(std::string_view path, std::string_view name_filter);

// Where a file dialog starts for its default path: an absolute path as given;
// a bare name (or none) inside `start_folder` (the Videos folder, say), never
// in the program's working directory, which means nothing to the user. Without
// a start folder the default path is returned as given.
std::string dialog_start_path(std::string_view default_path, const std::optional<std::string>& start_folder);

}  // namespace tavlet::host
