#pragma once
// The storage folders the user has recorded into (a folder chosen with
// "Change..." instead of the projects folder), remembered across runs in the
// local data folder's settings.json, so that the projects library lists their
// sessions beside the projects folder's. Only folders strictly inside the
// user's home are admitted; the asset scope's own rules still decide what a
// page may load from them. Any thread; reads and writes are serialised.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::app {

// `folder` canonicalised (links resolved), when it is an existing folder
// strictly below the canonical `home`, not a hidden one (nor inside one), and
// neither the program's own data folder `own_data` nor inside it nor holding
// it (the library would list, and delete, the program's own files); nothing
// otherwise.
std::optional<std::filesystem::path> admissible_storage_folder(std::string_view folder,
                                                               const std::filesystem::path& home,
                                                               const std::filesystem::path& own_data);

// Where the list is kept: "<local data folder>/settings.json" (nothing without
// one). The folder `settings` is in is the program's own data folder.
std::optional<std::filesystem::path> settings_file();

// Adds `folder` to the list in `settings` when it is admissible and not
// listed yet; other keys of the file are kept. Failures are logged.
void remember_storage_folder(std::string_view folder, const std::filesystem::path& settings,
                             const std::filesystem::path& home);

// The remembered folders that exist and are still admissible, canonical,
// each once, in the order they were first recorded into.
std::vector<std::filesystem::path> remembered_storage_folders(const std::filesystem::path& settings,
                                                              const std::filesystem::path& home);

// The same against the user's own settings file and home; empty without them.
void remember_storage_folder(std::string_view folder);
std::vector<std::filesystem::path> remembered_storage_folders();

}  // namespace tavlet::app
