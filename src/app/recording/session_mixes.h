#pragma once
// The mixed videos (muxed_screen.mp4) being made in this process, and the
// making again of those a session lost: a quit during the mix, a crash or a
// power cut leave a session with its tracks and no mixed video (at most a
// stale muxed_screen.mp4.part), and the next start or the session's opening
// makes it. Whoever mixes a session claims it first, so one session is never
// mixed twice at once, and the page can tell that ending the program now
// would cut a mix off. Process-wide; any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/recording/finalize.h"

namespace tavlet::app {

// A mix under way, for the page: its session, how far it is (0..1, negative
// when not known yet) and how long it has been running.
struct MixUnderWay {
  std::string session_dir;
  double progress = -1;
  uint64_t elapsed_secs = 0;
};

// The claim on one session's mix; released when destroyed. Move-only.
class MixClaim {
 public:
  MixClaim(MixClaim&& other) noexcept;
  MixClaim& operator=(MixClaim&&) = delete;
  MixClaim(const MixClaim&) = delete;
  ~MixClaim();
  void report(double progress) const;

 private:
  friend std::optional<MixClaim> claim_mix(const std::string& session_dir);
  explicit MixClaim(std::string key) : key_(std::move(key)) {}
  std::string key_;  // empty once moved from
};

// Claims `session_dir`'s mix and tells the pages ("session-mixing"); nothing
// when a mix of that session is under way already.
std::optional<MixClaim> claim_mix(const std::string& session_dir);

std::vector<MixUnderWay> mixes_under_way();

// True when `session_dir` is a session folder (not a link) whose screen
// video is finished and whose tracks are recorded, but which has no
// muxed_screen.mp4.
bool mixed_video_missing(const std::filesystem::path& session_dir);

// Makes the mixed video of a session that lost it: a stale .part goes, the
// tracks are mixed as after a stop, and "session-finished" tells the pages.
// False when nothing was missing or a mix of it is under way. Blocks.
bool remake_mixed_video(const std::filesystem::path& session_dir, const FinalizeTools& tools);

// The same for every session folder directly inside `root`; linked folders
// are left alone, as the library's listing leaves them. Returns how many
// were made again. Blocks.
size_t remake_missing_mixed_videos(const std::filesystem::path& root, const FinalizeTools& tools);

// Opening a session: when it lost its mixed video, starts making it on a
// thread of its own (the editor swaps it in on "session-finished").
void begin_remaking_mixed_video(const std::filesystem::path& session_dir);

}  // namespace tavlet::app
