#pragma once
// The user's well-known folders (the XDG user directories on Linux). Paths use
// '/' separators. Any thread.
#include <optional>
#include <string>

namespace tavlet::platform {

enum class KnownFolder { None, Videos, Music, Downloads, Desktop, Documents, Home };

// The folder, or nothing when it cannot be determined (no HOME, say).
std::optional<std::string> known_folder(KnownFolder folder);

// The application's local data folder: $XDG_DATA_HOME/com.tavlet.app
// (~/.local/share/com.tavlet.app); holds the logs and the copied tools.
std::optional<std::string> local_data_dir();

// The application's data folder beside it, for the asset scope: the same folder
// on Linux, where roaming and local data are not told apart.
std::optional<std::string> app_data_dir();

}  // namespace tavlet::platform
