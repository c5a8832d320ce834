#include "project/project_listing.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include <simdjson.h>

#include "base/log.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"
#include "project/document_files.h"
#include "project/project_paths.h"
#include "project/session_files.h"

namespace tavlet::project {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"Tavlet"};

// Birth time when the file system records it, else the last status change.
std::optional<std::time_t> creation_time(const fs::path& path) {
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &info) != 0) return std::nullopt;
  if (info.stx_mask & STATX_BTIME) return static_cast<std::time_t>(info.stx_btime.tv_sec);
  return static_cast<std::time_t>(info.stx_ctime.tv_sec);
}

std::optional<std::time_t> modification_time(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim.tv_sec;
}

// A document larger than this is not parsed whole for its card: only the few
// top-level keys a card shows are read out of it.
constexpr uint64_t kCardReadBytes = 1 << 20;
// A text longer than this is no name or time a card can show.
constexpr size_t kCardTextBytes = 4096;

void apply_document(const nlohmann::json& doc, ProjectEntry& entry) {
  if (!doc.is_object()) return;
  if (auto it = doc.find("name"); it != doc.end() && it->is_string() && it->get_ref<const std::string&>().size() <= kCardTextBytes) {
    entry.name = it->get<std::string>();
  }
  if (auto it = doc.find("id"); it != doc.end() && it->is_string()) entry.id = it->get<std::string>();
  if (auto it = doc.find("createdAt"); it != doc.end() && it->is_string()) entry.created_at = it->get<std::string>();
  if (auto it = doc.find("updatedAt"); it != doc.end() && it->is_string()) entry.updated_at = it->get<std::string>();
  // A length no project reaches (1e308) counts as none: the video is probed instead.
  if (auto it = doc.find("durationSecs"); it != doc.end() && it->is_number()) {
    const double secs = it->get<double>();
    if (secs <= kMaxDocumentSeconds) entry.duration_secs = secs;
  }
}

// What a card shows of a document larger than kCardReadBytes: the top-level
// keys it needs, wherever they stand in the document. Every other value (the
// scenes and their events above all) is stepped over without being parsed.
// The text is indexed whole first, so a document cut short or with
// unbalanced brackets is refused like a small one.
Result<nlohmann::json> read_card_keys(const fs::path& document) {
  auto reader = platform::RegularFileReader::open(document);
  if (!reader) return std::unexpected(reader.error());
  simdjson::padded_string text(static_cast<size_t>(reader->size()));
  auto got = reader->read_at(0, text.data(), text.size());
  if (!got) return std::unexpected(got.error());
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  const auto view = simdjson::padded_string_view(text.data(), *got, text.size() + simdjson::SIMDJSON_PADDING);
  if (auto error = parser.iterate(view).get(doc); error != simdjson::SUCCESS) {
    return fail("Invalid project JSON format: {}", simdjson::error_message(error));
  }
  simdjson::ondemand::object object;
  if (auto error = doc.get_object().get(object); error != simdjson::SUCCESS) {
    // Not an object: no key is found in it (the caller says so on the card).
    if (error == simdjson::INCORRECT_TYPE) return nlohmann::json();
    return fail("Invalid project JSON format: {}", simdjson::error_message(error));
  }
  nlohmann::json keys = nlohmann::json::object();
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key) != simdjson::SUCCESS) break;
    if (key != "name" && key != "id" && key != "createdAt" && key != "updatedAt" && key != "durationSecs") continue;
    simdjson::ondemand::value value;
    if (field.value().get(value) != simdjson::SUCCESS) break;
    simdjson::ondemand::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) break;
    std::string_view string;
    double number = 0;
    if (type == simdjson::ondemand::json_type::string && value.get_string().get(string) == simdjson::SUCCESS) {
      // A text no card can show is left out, as if the key were absent.
      if (string.size() <= kCardTextBytes) keys[std::string(key)] = std::string(string);
    } else if (type == simdjson::ondemand::json_type::number && value.get_double().get(number) == simdjson::SUCCESS) {
      keys[std::string(key)] = number;
    }
  }
  return keys;
}

// Videos whose thumbnail could not be made, as they were then (path, size,
// time): a scan does not pay for them again until they change.
class FailedThumbnails {
 public:
  static std::string key(const fs::path& video) {
    std::error_code ec;
    const auto size = fs::file_size(video, ec);
    const auto time = fs::last_write_time(video, ec).time_since_epoch().count();
    return fmt::format("{}\n{}\n{}", video.string(), ec ? 0 : size, time);
  }
  bool contains(const std::string& key) {
    std::lock_guard lock(mutex_);
    return keys_.contains(key);
  }
  void add(std::string key) {
    std::lock_guard lock(mutex_);
    keys_.insert(std::move(key));
  }

 private:
  std::mutex mutex_;
  std::set<std::string> keys_;
};

FailedThumbnails& failed_thumbnails() {
  static FailedThumbnails instance;
  return instance;
}

}  // namespace

void generate_thumbnail(const fs::path& video, const fs::path& thumbnail, const MediaTools& tools) {
  if (exists_following_links(thumbnail)) return;
  // A dangling link planted under the thumbnail's name must not make FFmpeg
  // create its target: the image goes to a new file of ours, renamed over
  // the name. A video that is a link leaving the folder is not read.
  if (!platform::resolves_inside(video, thumbnail.parent_path())) return;
  // Only a regular file: FFmpeg would wait on a FIFO for good.
  if (!platform::regular_file_size(video, UINT64_MAX)) return;
  const std::string failed_key = FailedThumbnails::key(video);
  if (failed_thumbnails().contains(failed_key)) return;
  auto temp = platform::reserve_temporary_file(thumbnail);
  if (!temp) return;
  platform::SpawnOptions options;
  options.program = tools.ffmpeg_path();
  // One decoder thread and a bound on any single allocation: the memory of a
  // huge picture is refused at once rather than taken, for every thread.
  options.args = {"-nostdin", "-v", "error", "-max_alloc", std::to_string(tools.thumbnail_max_alloc_bytes),
                  "-threads", "1", "-y", "-ss", "0.5", "-i", "file:" + fs::absolute(video).string(),
                  "-vframes", "1", "-vf", "scale=480:-1", "-q:v", "3", "file:" + fs::absolute(*temp).string()};
  auto run = platform::run_to_completion(options, tools.thumbnail_timeout);
  std::error_code ec;
  const bool made = run && !run->timed_out && run->status.success() && fs::file_size(*temp, ec) > 0 && !ec;
  if (made) fs::rename(*temp, thumbnail, ec);
  fs::remove(*temp, ec);
  if (!made) {
    kLog.error("No thumbnail for '{}'{}", video.string(), run && run->timed_out ? " (FFmpeg took too long)" : "");
    failed_thumbnails().add(failed_key);
  }
}

ProjectEntry build_project_entry(const fs::path& folder, const MediaTools& tools) {
  ProjectEntry entry;
  entry.id = entry.name = folder.filename().string();
  entry.session_dir = to_forward_slashes(folder.string());

  const fs::path video = session_video(folder);
  entry.has_video = exists_following_links(video);
  if (entry.has_video) entry.video_path = to_forward_slashes(video.string());

  // Thumbnails and probed lengths are made after the listing answers (see
  // complete_project_cards): the cards do not wait for FFmpeg.
  const fs::path thumbnail = folder / kThumbnail;
  if (exists_following_links(thumbnail)) entry.thumbnail_path = to_forward_slashes(thumbnail.string());

  // What a save killed midway left here goes before the folder is read.
  remove_interrupted_saves(folder);
  const auto document = existing_project_document(folder);
  if (document) {
    // Read as the editor's open reads it, so the card can say beforehand
    // that the document cannot be opened; the session is listed either way.
    // A large document is only read for the keys its card shows.
    const auto size = platform::regular_file_size(*document, UINT64_MAX);
    auto doc = size && *size > kCardReadBytes ? read_card_keys(*document) : read_project_document(*document);
    if (!doc) {
      entry.open_error = doc.error();
    } else if (!doc->is_object()) {
      entry.open_error = "The file is not a Tavlet project document";
    } else {
      apply_document(*doc, entry);
    }
  }
  if (entry.updated_at.empty()) {
    if (auto t = modification_time(folder)) entry.updated_at = format_local_time(*t);
  }
  if (entry.created_at.empty()) {
    if (auto t = creation_time(folder)) entry.created_at = format_local_time(*t);
  }
  entry.path = to_forward_slashes((document ? *document : folder / kProjectFile).string());
  return entry;
}

void sort_newest_first(std::vector<ProjectEntry>& entries) {
  struct Keyed {
    std::optional<double> instant;
    const ProjectEntry* entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (const auto& e : entries) keyed.push_back({parse_stamp_seconds(e.updated_at), &e});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Stamps that parse come first, newest first; the rest by bytes, largest first.
    if (a.instant.has_value() != b.instant.has_value()) return a.instant.has_value();
    if (a.instant && *a.instant != *b.instant) return *a.instant > *b.instant;
    return a.entry->updated_at > b.entry->updated_at;
  });
  std::vector<ProjectEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& k : keyed) sorted.push_back(*k.entry);
  entries = std::move(sorted);
}

Result<std::vector<ProjectEntry>> list_projects(const fs::path& root, const MediaTools& tools) {
  std::error_code ec;
  if (!fs::exists(root, ec)) {
    fs::create_directories(root, ec);
    return std::vector<ProjectEntry>{};
  }
  fs::directory_iterator it(root, ec);
  if (ec) return std::unexpected(ec.message());
  std::vector<ProjectEntry> entries;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      // The folder's listing itself broke off: keep the sessions read so far.
      kLog.error("Listing the projects folder stopped early: {}", ec.message());
      break;
    }
    const fs::path folder = root / it->path().filename();
    // An entry that cannot be read (a link loop, a name too long to resolve,
    // no permission on the way) is left out; the rest are listed. A link whose
    // target is gone is no session and is passed over quietly.
    const fs::file_status status = fs::status(folder, ec);
    if (ec && status.type() != fs::file_type::not_found) {
      kLog.error("Skipping '{}' in the projects folder: {}", folder.string(), ec.message());
      ec.clear();
      continue;
    }
    ec.clear();
    if (!fs::is_directory(status)) continue;
    // A link to a folder elsewhere is not listed: duplicating it would copy
    // whatever folder it names into the projects folder, and deleting it
    // would reach outside, so neither may work on it; a session listed that
    // could be neither duplicated nor deleted would only mislead.
    if (fs::is_symlink(fs::symlink_status(folder, ec))) {
      ec.clear();
      continue;
    }
    ec.clear();
    entries.push_back(build_project_entry(folder, tools));
  }
  sort_newest_first(entries);
  return entries;
}

bool complete_project_card(const ProjectEntry& entry, const MediaTools& tools, nlohmann::ordered_json& update) {
  if (!entry.has_video || !entry.video_path) return false;
  const fs::path folder(entry.session_dir);
  const fs::path video(*entry.video_path);
  bool changed = false;
  update = nlohmann::ordered_json{{"session_dir", entry.session_dir}, {"thumbnail_path", nullptr}, {"duration_secs", nullptr}};
  if (!entry.thumbnail_path) {
    const fs::path thumbnail = folder / kThumbnail;
    generate_thumbnail(video, thumbnail, tools);
    if (exists_following_links(thumbnail)) {
      update["thumbnail_path"] = to_forward_slashes(thumbnail.string());
      changed = true;
    }
  }
  if (!(entry.duration_secs > 0)) {
    if (auto probed = tools.video_duration(video.string()); probed && std::isfinite(*probed)) {
      update["duration_secs"] = *probed;
      changed = true;
    }
  }
  return changed;
}

Result<nlohmann::ordered_json> list_recent_projects(const MediaTools& tools) {
  auto entries = list_projects(projects_root_dir(), tools);
  if (!entries) return std::unexpected(entries.error());
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& entry : *entries) out.push_back(to_json(entry));
  return out;
}

}  // namespace tavlet::project
