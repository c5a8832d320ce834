#include "host/asset_scope.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/served/session_admission.h"
#include "host/url_text.h"
#include "project/project_paths.h"
#include "platform/known_folders.h"

namespace tavlet::host {
namespace {

using app::is_forbidden_folder;

namespace fs = std::filesystem;

// Canonical form of an existing path, else of its existing prefix (for a save
// target that does not exist yet).
std::optional<std::string> canonical_form(std::string_view path, bool must_exist) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path p(path);
  if (!p.is_absolute()) return std::nullopt;
  fs::path result = must_exist ? fs::canonical(p, ec) : fs::weakly_canonical(p, ec);
  if (ec) return std::nullopt;
  return result.string();
}

bool is_inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace

AssetScope::AssetScope(std::vector<std::string> roots) {
  for (const std::string& root : roots) {
    if (auto canonical = canonical_form(root, true); canonical && !is_forbidden_folder(*canonical)) {
      roots_.push_back(*canonical);
    } else if (fs::path(root).is_absolute()) {
      pending_roots_.push_back(root);
    }
  }
}

void AssetScope::adopt_created_roots() const {
  std::erase_if(pending_roots_, [this](const std::string& root) {
    auto canonical = canonical_form(root, true);
    // A standard folder made later as a link to home (or a hidden folder)
    // stays out, and is looked at again should it change.
    if (!canonical || is_forbidden_folder(*canonical)) return false;
    roots_.push_back(*canonical);
    return true;
  });
}

std::vector<std::string> AssetScope::current_user_roots() {
  using platform::KnownFolder;
  std::vector<std::string> roots;
  // A user-dirs entry set to "$HOME/" is the documented way to switch a
  // folder off; taken as a root it would open all of home.
  for (KnownFolder folder : {KnownFolder::Videos, KnownFolder::Music, KnownFolder::Downloads,
                             KnownFolder::Desktop, KnownFolder::Documents}) {
    auto path = platform::known_folder(folder);
    if (!path) continue;
    const auto canonical = canonical_form(*path, false);
    if (!canonical || (fs::exists(*canonical) && is_forbidden_folder(*canonical))) continue;
    roots.push_back(*path);
  }
  // The projects folder itself, for when it is a link to a folder elsewhere
  // (its sessions then lie outside Videos).
  roots.push_back(project::projects_root_dir().string());
  // Only the program's own data folder: its parent (~/.local/share) holds the
  // keyrings and the web engine's history of every other program.
  if (auto app_data = platform::app_data_dir()) roots.push_back(*app_data);
  if (auto local = platform::local_data_dir(); local && local != platform::app_data_dir()) roots.push_back(*local);
  return roots;
}

void AssetScope::allow_file(std::string_view path) {
  if (auto canonical = canonical_form(path, false)) {
    std::lock_guard lock(mutex_);
    files_.push_back(*canonical);
  }
}

void AssetScope::allow_folder(std::string_view path) {
  auto canonical = canonical_form(path, true);
  // Even a pick of home in a dialog must not open ~/.ssh to every page.
  if (!canonical || is_forbidden_folder(*canonical)) return;
  std::lock_guard lock(mutex_);
  roots_.push_back(*canonical);
}

void AssetScope::allow_session_folder(std::string_view path) {
  auto canonical = canonical_form(path, true);
  std::error_code ec;
  if (!canonical || !fs::is_directory(*canonical, ec)) return;
  // A document a page saved at ~/x.json or ~/.ssh/x.json and loaded back
  // must not open home or a hidden folder.
  if (is_forbidden_folder(*canonical)) return;
  std::lock_guard lock(mutex_);
  if (std::find(roots_.begin(), roots_.end(), *canonical) == roots_.end()) roots_.push_back(*canonical);
}

Result<std::string> AssetScope::admit_request_path(std::string_view url_path) const {
  // "/%2Fhome%2F..." (the whole path encoded) and "/home/..." name the same file.
  std::string path = percent_decode(url_path);
  if (path.starts_with("//")) path.erase(0, 1);
  return admit(path);
}

Result<std::string> AssetScope::admit(std::string_view path) const {
  const auto canonical = canonical_form(path, true);
  if (!canonical) return fail("asset protocol: no such file: {}", path);
  std::lock_guard lock(mutex_);
  if (!pending_roots_.empty()) adopt_created_roots();
  for (const std::string& file : files_) {
    if (*canonical == file) return *canonical;
  }
  for (const std::string& root : roots_) {
    if (is_inside(*canonical, root)) return *canonical;
  }
  return fail("asset protocol: path not allowed by the asset scope: {}", path);
}

}  // namespace tavlet::host
