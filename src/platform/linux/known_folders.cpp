#include "platform/known_folders.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace tavlet::platform {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home() { return env("HOME"); }

// Reads XDG_<KEY>_DIR from ~/.config/user-dirs.dirs ("$HOME/Videos" form).
std::optional<std::string> user_dir_from_config(std::string_view key) {
  auto config_home = env("XDG_CONFIG_HOME");
  if (!config_home) {
    auto h = home();
    if (!h) return std::nullopt;
    config_home = *h + "/.config";
  }
  std::ifstream in(*config_home + "/user-dirs.dirs");
  std::string line;
  const std::string prefix = "XDG_" + std::string(key) + "_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      auto h = home();
      if (!h) return std::nullopt;
      value = *h + value.substr(5);
    }
    if (value.empty() || value.front() != '/') return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<std::string> user_dir(std::string_view key, std::string_view fallback_name) {
  if (auto configured = user_dir_from_config(key)) return configured;
  auto h = home();
  if (!h) return std::nullopt;
  return *h + "/" + std::string(fallback_name);
}

}  // namespace

std::optional<std::string> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Videos: return user_dir("VIDEOS", "Videos");
    case KnownFolder::Music: return user_dir("MUSIC", "Music");
    case KnownFolder::Downloads: return user_dir("DOWNLOAD", "Downloads");
    case KnownFolder::Desktop: return user_dir("DESKTOP", "Desktop");
    case KnownFolder::Documents: return user_dir("DOCUMENTS", "Documents");
    case KnownFolder::Home: return home();
    case KnownFolder::None: break;
  }
  return std::nullopt;
}

std::optional<std::string> local_data_dir() {
  auto base = env("XDG_DATA_HOME");
  if (!base) {
    auto h = home();
    if (!h) return std::nullopt;
    base = *h + "/.local/share";
  }
  return *base + "/com.tavlet.app";
}

std::optional<std::string> app_data_dir() { return local_data_dir(); }

}  // namespace tavlet::platform
