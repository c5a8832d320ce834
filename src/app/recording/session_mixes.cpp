/*
 * Holds a process-wide registry of the mixes under way, keyed by the normalised folder path and
 * guarded by one mutex. claim_mix inserts an entry and hands out a MixClaim whose destructor
 * erases it, so two claims on one key never hold at once. remake_mixed_video checks the session,
 * claims it, checks again, clears a stale .part and runs finish_mixed_video, routing progress into
 * the claim; the folder walk and the detached opening thread both go through it.
 */
#include "app/recording/session_mixes.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "app/recording/screen_finish.h"
#include "base/events.h"
#include "base/log.h"
#include "capture/session_files.h"
#include "tools/app_log.h"

namespace tavlet::app {
namespace fs = std::filesystem;
namespace {

const Logger kLog{"Tavlet"};

// progress stays -1 until the first report; `since` is the claim time that elapsed_secs is
// measured from.
struct Mix {
  std::string session_dir;
  double progress = -1;
  std::chrono::steady_clock::time_point since;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Mix> mixes;  // by folder key; guarded by mutex
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// One key per folder however it is written (trailing '/', "./" parts).
std::string folder_key(const std::string& session_dir) {
  // lexically_normal works on the text alone, without following links. Example: "a/./b/" becomes
  // "a/b/", and the loop trims it to "a/b"; the size check keeps a lone "/".
  std::string key = fs::path(session_dir).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

bool is_regular_here(const fs::path& path) {
  std::error_code ec;
  // symlink_status makes a link never count as a regular file here; an error counts as not
  // regular.
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// A track the mix can use: the recorder's own file (not a link), more than a header.
bool track_recorded(const fs::path& path) {
  return is_regular_here(path) && audio_track_present(path.string());
}

}  // namespace

// The source's key is left empty so that its destructor and report do nothing.
MixClaim::MixClaim(MixClaim&& other) noexcept : key_(std::exchange(other.key_, {})) {}

MixClaim::~MixClaim() {
  if (key_.empty()) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.mixes.erase(key_);
}

void MixClaim::report(double progress) const {
  if (key_.empty()) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.mixes.find(key_); it != r.mixes.end()) it->second.progress = progress;
}

std::optional<MixClaim> claim_mix(const std::string& session_dir) {
  const std::string key = folder_key(session_dir);
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // try_emplace inserts only when the key is absent, which makes claiming and the check one step
    // under the lock; the event is sent after the lock is released.
    if (!r.mixes.try_emplace(key, Mix{session_dir, -1, std::chrono::steady_clock::now()}).second) return std::nullopt;
  }
  nlohmann::ordered_json payload;
  payload["session_dir"] = session_dir;
  emit_event("session-mixing", payload);
  return MixClaim(key);
}

std::vector<MixUnderWay> mixes_under_way() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto now = std::chrono::steady_clock::now();
  std::vector<MixUnderWay> out;
  for (const auto& [key, mix] : r.mixes) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - mix.since).count();
    // The steady clock does not go back; the max keeps the count from going negative before the
    // cast.
    out.push_back({mix.session_dir, mix.progress, static_cast<uint64_t>(std::max<int64_t>(0, elapsed))});
  }
  return out;
}

bool mixed_video_missing(const fs::path& session_dir) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(session_dir, ec))) return false;
  // Still being recorded, or cut short before its screen video was finished:
  // the screen's finishing comes first.
  if (has_screen_recording(session_dir)) return false;
  if (!is_regular_here(session_dir / std::string(capture::kRawScreenFile))) return false;
  // A muxed file that is present in any form, even a dangling link, counts as made, and no mix
  // starts.
  if (fs::exists(fs::symlink_status(session_dir / std::string(kMuxedVideoFile), ec))) return false;
  return track_recorded(session_dir / std::string(kMicTrackFile)) ||
         track_recorded(session_dir / std::string(kSystemTrackFile));
}

bool remake_mixed_video(const fs::path& session_dir, const FinalizeTools& tools) {
  // Checking before claiming means a session that needs nothing sends no "session-mixing" event.
  if (!mixed_video_missing(session_dir)) return false;
  // The normalised key is also the folder name given to the mix and to "session-finished".
  const std::string dir = folder_key(session_dir.string());
  auto claim = claim_mix(dir);
  if (!claim) return false;
  // Made while this one waited for the claim.
  if (!mixed_video_missing(session_dir)) return false;
  std::error_code ec;
  // What a mix cut off left (removed as a name: a link planted there is not followed).
  if (fs::remove(session_dir / std::string(kMuxedPartFile), ec)) {
    kLog.info("Removed the unfinished mixed video of '{}'", dir);
  }
  kLog.info("The session '{}' has its tracks but no mixed video: making it", dir);
  FinalizeOutcome outcome;
  outcome.has_mic = track_recorded(session_dir / std::string(kMicTrackFile));
  outcome.has_system = track_recorded(session_dir / std::string(kSystemTrackFile));
  FinalizeTools reporting = tools;
  // Every progress step goes to the claim for mixes_under_way and then on to the caller's own
  // report, when there is one.
  reporting.report = [&claim, &tools](std::string_view step, double progress) {
    claim->report(progress);
    if (tools.report) tools.report(step, progress);
  };
  const MixedVideo mixed = finish_mixed_video(dir, outcome, reporting);
  if (!mixed.notice.empty()) tools::app_log(fmt::format("[Tavlet] {}", mixed.notice));
  announce_session_finished(dir, mixed);
  // True only when finish_mixed_video gave a path.
  return !mixed.path.empty();
}

size_t remake_missing_mixed_videos(const fs::path& root, const FinalizeTools& tools) {
  size_t made = 0;
  std::error_code ec;
  // An error opening or stepping through `root` ends the walk; only mixes that were made are
  // counted.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (it->is_symlink(entry_ec) || !it->is_directory(entry_ec)) continue;
    if (remake_mixed_video(it->path(), tools)) ++made;
  }
  return made;
}

void begin_remaking_mixed_video(const fs::path& session_dir) {
  if (!mixed_video_missing(session_dir)) return;
  try {
    // The path is copied into the thread; the claim taken inside remake_mixed_video keeps a second
    // opening from mixing the same session at once. A thread that cannot be started throws
    // system_error, which is logged.
    std::thread([session_dir] { remake_mixed_video(session_dir, default_finalize_tools()); }).detach();
  } catch (const std::system_error& e) {
    kLog.error("cannot make the mixed video of '{}': {}", session_dir.string(), e.what());
  }
}

}  // namespace tavlet::app
