#include "tools/media_facts_cache.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

namespace tavlet::tools {
namespace {

namespace fs = std::filesystem;

struct FileState {
  uintmax_t size = 0;
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};

std::optional<FileState> regular_file_state(const std::string& path) {
  std::error_code ec;
  const fs::path p(path);
  if (!fs::is_regular_file(p, ec) || ec) return std::nullopt;
  FileState state;
  state.size = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  state.modified = fs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return state;
}

struct Entry {
  FileState state;
  MediaFacts facts;
};

// A session has a handful of media files; a long day of sessions stays small.
constexpr size_t kMaxEntries = 64;

std::mutex g_mutex;
std::map<std::pair<std::string, std::string>, Entry> g_entries;  // (ffprobe, path)

}  // namespace

std::optional<Result<MediaFacts>> probe_media_facts_cached(const std::string& ffprobe_path, const std::string& path,
                                                           std::chrono::milliseconds timeout) {
  const auto before = regular_file_state(path);
  if (!before) return std::nullopt;
  const auto key = std::pair(ffprobe_path, path);
  {
    std::lock_guard lock(g_mutex);
    if (auto it = g_entries.find(key); it != g_entries.end() && it->second.state == *before) return it->second.facts;
  }
  auto facts = run_media_facts_probe(ffprobe_path, path, timeout);
  if (facts && regular_file_state(path) == before) {
    std::lock_guard lock(g_mutex);
    if (g_entries.size() >= kMaxEntries && !g_entries.contains(key)) g_entries.clear();
    g_entries[key] = Entry{*before, *facts};
  }
  return facts;
}

}  // namespace tavlet::tools
