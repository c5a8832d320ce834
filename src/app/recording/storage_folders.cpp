/*
 * Remembers the folders recorded into, as the "storage_folders" array of settings.json in the
 * local data folder, and lists them back. Every folder passes admissible_storage_folder when
 * stored and again when listed. One mutex serialises reading and rewriting the file within the
 * process, and the file is replaced atomically; the overloads without arguments find the settings
 * file and the canonical home, then call the others.
 */
#include "app/recording/storage_folders.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/served/session_admission.h"
#include "base/log.h"
#include "platform/atomic_file.h"
#include "platform/known_folders.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;

const Logger kLog{"Tavlet"};
constexpr const char* kKey = "storage_folders";
// A settings file is a few lines; anything far larger is not ours to parse.
constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;
// Enough for every folder a user records into; a longer list is cut.
constexpr size_t kMaxFolders = 64;

std::mutex& settings_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Compares component by component, skipping empty home parts; `folder` needs at least one more
// non-empty component. Example: home "/home/u" and "/home/u/Videos" give true, "/home/u" itself
// false, "/home/uv" false since "uv" differs from "u".
bool strictly_below(const fs::path& folder, const fs::path& home) {
  auto f = folder.begin();
  for (auto h = home.begin(); h != home.end(); ++h, ++f) {
    if (h->empty()) continue;  // a trailing separator of the home path
    if (f == folder.end() || *f != *h) return false;
  }
  return f != folder.end() && !f->empty();
}

// The file's object, or an empty one (missing, unreadable, damaged or huge).
nlohmann::json read_settings(const fs::path& settings) {
  std::error_code ec;
  // An error from either call also falls to the empty object, as does a file over
  // kMaxSettingsBytes.
  if (!fs::is_regular_file(settings, ec) || fs::file_size(settings, ec) > kMaxSettingsBytes || ec) {
    return nlohmann::json::object();
  }
  std::ifstream in(settings, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Parsing without exceptions gives a discarded value on bad text, which is not an object and so
  // is logged and ignored.
  nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (!parsed.is_object()) {
    kLog.error("The settings file '{}' is not a JSON object; its storage folders are ignored", settings.string());
    return nlohmann::json::object();
  }
  return parsed;
}

std::vector<std::string> listed_texts(const nlohmann::json& settings) {
  std::vector<std::string> out;
  const auto it = settings.find(kKey);
  if (it == settings.end() || !it->is_array()) return out;
  for (const auto& item : *it) {
    // Items that are not strings, and strings past kMaxFolders, are skipped.
    if (item.is_string() && out.size() < kMaxFolders) out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<fs::path> home_folder() {
  auto home = platform::known_folder(platform::KnownFolder::Home);
  if (!home || home->empty()) return std::nullopt;
  std::error_code ec;
  fs::path canonical = fs::canonical(*home, ec);
  if (ec) return std::nullopt;
  return canonical;
}

}  // namespace

std::optional<fs::path> admissible_storage_folder(std::string_view folder, const fs::path& home,
                                                  const fs::path& own_data) {
  if (folder.empty() || home.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path canonical_home = fs::canonical(home, ec);
  if (ec) return std::nullopt;
  const fs::path canonical = fs::canonical(fs::path(std::string(folder)), ec);
  // canonical resolves links and fails on a missing path, so a link inside home is judged by where
  // it leads.
  if (ec || !fs::is_directory(canonical, ec)) return std::nullopt;
  if (!strictly_below(canonical, canonical_home)) return std::nullopt;
  // Nor a hidden folder (or one inside it): the library would list, and the
  // pages load, what lies there.
  if (is_forbidden_folder(canonical.string())) return std::nullopt;
  if (!own_data.empty()) {
    const fs::path data = fs::weakly_canonical(own_data, ec);
    if (ec || data.empty()) return std::nullopt;
    // Rejects the data folder itself, anything inside it and anything that contains it.
    if (canonical == data || strictly_below(canonical, data) || strictly_below(data, canonical)) return std::nullopt;
  }
  return canonical;
}

std::optional<fs::path> settings_file() {
  auto data = platform::local_data_dir();
  if (!data || data->empty()) return std::nullopt;
  return fs::path(*data) / "settings.json";
}

void remember_storage_folder(std::string_view folder, const fs::path& settings, const fs::path& home) {
  // The settings file's folder serves as the data folder, so the program's own data is never a
  // storage folder.
  const auto admitted = admissible_storage_folder(folder, home, settings.parent_path());
  if (!admitted) {
    kLog.info("Storage folder '{}' is not a folder of the user's home; the library will not list it", folder);
    return;
  }
  std::lock_guard lock(settings_mutex());
  nlohmann::json content = read_settings(settings);
  std::vector<std::string> listed = listed_texts(content);
  for (const auto& text : listed) {
    std::error_code ec;
    // A folder already listed, by text or as the same file, leaves the file unwritten.
    if (text == admitted->string() || fs::equivalent(text, *admitted, ec)) return;
  }
  // At the limit the oldest entry, the first one, is dropped.
  if (listed.size() >= kMaxFolders) listed.erase(listed.begin());
  listed.push_back(admitted->string());
  // Other keys of the file stay, since the whole object was read and is written back.
  content[kKey] = listed;
  std::error_code ec;
  fs::create_directories(settings.parent_path(), ec);
  if (auto written = platform::write_file_atomically(settings, content.dump(2) + "\n"); !written) {
    kLog.error("Could not remember the storage folder '{}': {}", admitted->string(), written.error());
  }
}

std::vector<fs::path> remembered_storage_folders(const fs::path& settings, const fs::path& home) {
  std::vector<std::string> listed;
  {
    std::lock_guard lock(settings_mutex());
    listed = listed_texts(read_settings(settings));
  }
  std::vector<fs::path> out;
  for (const auto& text : listed) {
    auto admitted = admissible_storage_folder(text, home, settings.parent_path());
    if (!admitted) continue;
    bool seen = false;
    // Two entries that resolve to the same folder are listed once.
    for (const auto& known : out) seen = seen || known == *admitted;
    if (!seen) out.push_back(std::move(*admitted));
  }
  return out;
}

void remember_storage_folder(std::string_view folder) {
  const auto settings = settings_file();
  const auto home = home_folder();
  if (settings && home) remember_storage_folder(folder, *settings, *home);
}

std::vector<fs::path> remembered_storage_folders() {
  const auto settings = settings_file();
  const auto home = home_folder();
  if (!settings || !home) return {};
  return remembered_storage_folders(*settings, *home);
}

}  // namespace tavlet::app
