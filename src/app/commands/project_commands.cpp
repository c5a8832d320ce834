#include "app/commands/project_commands.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/recording/screen_finish.h"
#include "app/recording/session_mixes.h"
#include "app/recording/session_video_length.h"
#include "app/recording/storage_folders.h"
#include "app/served/session_admission.h"
#include "app/startup.h"
#include "app/task_pools.h"
#include "base/events.h"
#include "append/append_media.h"
#include "project/damaged_document.h"
#include "project/project_document.h"
#include "project/project_library.h"
#include "project/project_listing.h"
#include "project/project_paths.h"
#include "project/session_files.h"
#include "project/session_scope.h"
#include "smart_trim/smart_trim_command.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::app {
namespace {

AnswerJson as_answer(const nlohmann::ordered_json& value) { return value; }

// The folders whose sessions the library lists: the projects folder, then
// every storage folder the user has recorded into.
std::vector<std::filesystem::path> library_roots() {
  std::vector<std::filesystem::path> roots{project::projects_root_dir()};
  std::error_code ec;
  const auto projects = std::filesystem::weakly_canonical(roots.front(), ec);
  for (auto& folder : remembered_storage_folders()) {
    if (!ec && folder == projects) continue;
    roots.push_back(std::move(folder));
  }
  return roots;
}

// The library root `dir` is a session folder of (its parent), the projects folder when none is.
std::filesystem::path library_root_of(const std::string& dir) {
  std::error_code ec;
  const auto parent = std::filesystem::canonical(dir, ec).parent_path();
  const auto roots = library_roots();
  if (!ec) {
    for (const auto& root : roots) {
      std::error_code root_ec;
      if (std::filesystem::canonical(root, root_ec) == parent && !root_ec) return root;
    }
  }
  return roots.front();
}

// Folders duplicate and the appends may read from or write into: sessions of
// the library's folders, or the one being recorded.
Result<std::filesystem::path> session_folder(AppState& state, const std::string& dir) {
  std::optional<std::string> recording;
  if (state.current_session_dir) recording = state.current_session_dir->get();
  return project::resolve_session_folder(library_root_of(dir), dir, recording);
}

// One append at a time: two joins onto one folder would each replace the
// files the other reads.
std::mutex& append_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A mix of the session still under way reads the screen video an append
// replaces: the append waits for it, so that no mix of the shorter video
// lands after the join and stands for the grown session.
void wait_for_mix_of(const std::filesystem::path& session_dir) {
  const auto under_way = [&] {
    for (const auto& mix : mixes_under_way()) {
      std::error_code ec;
      if (std::filesystem::equivalent(mix.session_dir, session_dir, ec)) return true;
    }
    return false;
  };
  while (under_way()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// The session's media sit beside its document, possibly in a storage folder
// outside the standard ones: the editor must be able to play them, when the
// folder is a session of the projects folder or of a chosen storage folder
// (a document saved into ~/.ssh and loaded back opens nothing).
void allow_media_of(AppState& state, const std::string& document_path) {
  const std::filesystem::path folder = std::filesystem::path(document_path).parent_path();
  std::optional<std::string> recording;
  if (state.current_session_dir) recording = state.current_session_dir->get();
  if (auto app = global_app_handle(); app && is_admissible_session_folder(folder, recording)) {
    app->allow_session_folder(folder.string());
  }
}

}  // namespace

Answer cmd_save_project_data(AppState&, const SaveProjectDataArgs& args) {
  auto saved = project::save_project_data(args.project_path, args.project_json);
  if (!saved) return std::unexpected(saved.error());
  return AnswerJson(*saved);
}

Answer cmd_load_project_data(AppState& state, const LoadProjectDataArgs& args) {
  // A session whose recording was cut short gets its video made before it opens.
  finish_session_being_opened(args.project_path, tools::find_ffmpeg());
  {
    std::error_code ec;
    const std::filesystem::path opened(args.project_path);
    begin_remaking_mixed_video(std::filesystem::is_directory(opened, ec) ? opened : opened.parent_path());
  }
  auto loaded = project::load_project_data(args.project_path, session_media_tools());
  if (!loaded) return std::unexpected(loaded.error());
  allow_media_of(state, loaded->path);
  return as_answer(project::to_json(*loaded));
}

Answer cmd_open_recording_afresh(AppState& state, const OpenRecordingAfreshArgs& args) {
  auto recovered = project::open_recording_afresh(args.project_path, session_media_tools());
  if (!recovered) return std::unexpected(recovered.error());
  allow_media_of(state, recovered->project.path);
  return as_answer(project::to_json(*recovered));
}

Answer cmd_duplicate_project(AppState& state, const DuplicateProjectArgs& args) {
  if (!project::exists_following_links(args.source_dir)) return std::unexpected("Source project directory does not exist");
  auto source = session_folder(state, args.source_dir);
  if (!source) return std::unexpected(source.error());
  auto entry = project::duplicate_project(project::projects_root_dir(), source->string(), args.new_name,
                                          session_media_tools());
  if (!entry) return std::unexpected(entry.error());
  return as_answer(project::to_json(*entry));
}

Answer cmd_delete_project_session(AppState&, const DeleteProjectSessionArgs& args) {
  auto deleted = project::delete_project_session(library_root_of(args.session_dir), args.session_dir);
  if (!deleted) return std::unexpected(deleted.error());
  return AnswerJson(nullptr);
}

Answer cmd_reveal_project_in_explorer(AppState&, const RevealProjectInExplorerArgs& args) {
  auto revealed = project::reveal_project_in_explorer(args.path);
  if (!revealed) return std::unexpected(revealed.error());
  return AnswerJson(nullptr);
}

// Cards of the newest listing that lack a thumbnail or a length get them
// after the answer, newest first, each sent as it is made; a later listing
// takes over from an earlier one still at work.
namespace {

std::atomic<uint64_t> g_card_listing{0};

void complete_cards_later(std::vector<project::ProjectEntry> entries, project::MediaTools tools) {
  const uint64_t listing = ++g_card_listing;
  std::erase_if(entries, [](const project::ProjectEntry& e) {
    return !e.has_video || (e.thumbnail_path && e.duration_secs > 0);
  });
  if (entries.empty()) return;
  post_to_pool(TaskPool::kMedia, [listing, entries = std::move(entries), tools = std::move(tools)] {
    for (const auto& entry : entries) {
      if (g_card_listing.load() != listing) return;
      nlohmann::ordered_json update;
      if (project::complete_project_card(entry, tools, update)) emit_event("project-card-updated", update);
    }
  });
}

}  // namespace

Answer cmd_list_recent_projects(AppState&) {
  // The storage folders' sessions join the projects folder's, newest first;
  // the page loads their thumbnails and media through the asset scope.
  const auto roots = library_roots();
  std::vector<project::ProjectEntry> entries;
  const auto tools = session_media_tools();
  for (size_t i = 0; i < roots.size(); ++i) {
    if (i > 0) {
      if (auto app = global_app_handle()) app->allow_session_folder(roots[i].string());
    }
    auto folder_entries = project::list_projects(roots[i], tools);
    if (!folder_entries) {
      if (i == 0) return std::unexpected(folder_entries.error());
      continue;
    }
    for (auto& entry : *folder_entries) entries.push_back(std::move(entry));
  }
  project::sort_newest_first(entries);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& entry : entries) out.push_back(project::to_json(entry));
  complete_cards_later(std::move(entries), tools);
  return as_answer(out);
}

Answer cmd_append_imported_video(AppState& state, const AppendImportedVideoArgs& args) {
  if (!project::exists_following_links(args.target_dir)) return std::unexpected("Target session video does not exist.");
  auto target = session_folder(state, args.target_dir);
  if (!target) return std::unexpected(target.error());
  std::unique_lock lock(append_mutex());
  wait_for_mix_of(*target);
  auto seconds = append::append_imported_video(append::default_append_tools(), target->string(), args.video_path);
  lock.unlock();
  if (!seconds) return std::unexpected(seconds.error());
  // The join removed the mixed video; it is made again from the joined
  // tracks, and the editor swaps it in on "session-finished".
  begin_remaking_mixed_video(*target);
  return AnswerJson(*seconds);
}

Answer cmd_append_recorded_session(AppState& state, const AppendRecordedSessionArgs& args) {
  if (!project::exists_following_links(args.target_dir) || !project::exists_following_links(args.source_dir)) {
    return std::unexpected("Target or source session directory does not exist.");
  }
  auto target = session_folder(state, args.target_dir);
  if (!target) return std::unexpected(target.error());
  auto source = session_folder(state, args.source_dir);
  if (!source) return std::unexpected(source.error());
  std::unique_lock lock(append_mutex());
  wait_for_mix_of(*target);
  auto seconds = append::append_recorded_session(append::default_append_tools(), target->string(), source->string());
  lock.unlock();
  if (!seconds) return std::unexpected(seconds.error());
  // The join removed the mixed video; it is made again from the joined
  // tracks, and the editor swaps it in on "session-finished".
  begin_remaking_mixed_video(*target);
  return AnswerJson(*seconds);
}

Answer cmd_run_smart_trim(AppState& state, const RunSmartTrimArgs& args) {
  smart_trim::SmartTrimContext context;
  context.current_session_dir = state.current_session_dir->get();
  context.projects_root = project::projects_root_dir().string();
  context.ffmpeg_path = tools::find_ffmpeg();
  // The current session's tracks may still be written by a recording: never
  // rewrite their headers.
  context.is_recording_into = [current = context.current_session_dir](const std::string& folder) {
    return current && *current == folder;
  };
  auto result = smart_trim::run_smart_trim(args, context);
  if (!result) return std::unexpected(result.error());
  return as_answer(smart_trim::to_json(*result));
}

}  // namespace tavlet::app
