#include "app/recording/screen_finish.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/log.h"
#include "capture/session_files.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"
#include "tools/app_log.h"
#include "tools/exit_status_text.h"
#include "tools/ffmpeg_args.h"
#include "tools/ffmpeg_diagnostics.h"

namespace tavlet::app {
namespace fs = std::filesystem;
namespace {

const Logger kLog{"Tavlet"};

// A copy runs at disk speed; the bound only catches an FFmpeg that hangs.
constexpr std::chrono::seconds kCopyBaseTimeout{120};
constexpr uint64_t kCopyBytesPerSecondFloor = 20ull << 20;

std::mutex g_finish_mutex;  // one finish at a time: a second one waits, then finds nothing left

fs::path recording_file(const fs::path& session_dir) {
  return session_dir / std::string(capture::kRecordingScreenFile);
}

uint32_t be32(const std::array<unsigned char, 16>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
}

// One MP4 box: its whole size, its header's size and its four-letter type.
struct Box {
  uint64_t size = 0;
  uint64_t header_size = 8;
  std::string type;
};

// The box at `at` of a region that ends at `end` (the file, or a box's
// body); none when its header or its body runs past that end.
std::optional<Box> read_box(std::ifstream& in, uint64_t at, uint64_t end) {
  if (at > end || end - at < 8) return std::nullopt;
  std::array<unsigned char, 16> header{};
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  in.read(reinterpret_cast<char*>(header.data()), 16);  // fewer near the file's end
  if (in.gcount() < 8) return std::nullopt;
  Box box;
  box.size = be32(header, 0);
  box.type.assign(reinterpret_cast<const char*>(header.data() + 4), 4);
  if (box.size == 1) {
    if (end - at < 16) return std::nullopt;
    box.size = (uint64_t{be32(header, 8)} << 32) | be32(header, 12);
    box.header_size = 16;
  } else if (box.size == 0) {
    box.size = end - at;  // the last box runs to the end
  }
  if (box.size < box.header_size || box.size > end - at) return std::nullopt;
  return box;
}

uint64_t file_size(std::ifstream& in) {
  in.seekg(0, std::ios::end);
  return static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
}

// An ordinary MP4's movie header and its frames' bytes.
struct OrdinaryLayout {
  Box moov;
  uint64_t moov_at = 0;
  uint64_t media_bytes = 0;
};

// The top-level boxes must tile the file: one movie header, no fragment.
std::optional<OrdinaryLayout> ordinary_layout(std::ifstream& in) {
  const uint64_t end = file_size(in);
  OrdinaryLayout layout;
  int moovs = 0;
  for (uint64_t at = 0; at < end;) {
    const auto box = read_box(in, at, end);
    if (!box || box->type == "moof" || box->type == "mfra") return std::nullopt;
    if (box->type == "moov") {
      ++moovs;
      layout.moov = *box;
      layout.moov_at = at;
    } else if (box->type == "mdat") {
      layout.media_bytes += box->size - box->header_size;
    }
    at += box->size;
  }
  if (moovs != 1) return std::nullopt;
  return layout;
}

Result<ScreenFinish> copy_into_raw_screen(const fs::path& session_dir, const fs::path& recording, uint64_t size,
                                          const std::string& ffmpeg) {
  const fs::path target = session_dir / std::string(capture::kRawScreenFile);
  // Created exclusively beside the target and renamed over it only when whole.
  auto temporary = platform::reserve_temporary_file(target);
  if (!temporary) return std::unexpected(temporary.error());
  platform::SpawnOptions options;
  options.program = ffmpeg;
  // Damaged packets at the cut (the fragment being written) are dropped, not copied.
  options.args = {"-nostdin", "-v", "error", "-y", "-fflags", "+discardcorrupt",
                  "-i", tools::ffmpeg_file_arg(recording.string()), "-map", "0:v:0", "-c", "copy",
                  "-f", "mp4", tools::ffmpeg_file_arg(temporary->string())};
  options.stderr_mode = platform::StdioMode::Pipe;
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
      kCopyBaseTimeout + std::chrono::seconds(size / kCopyBytesPerSecondFloor));
  auto run = platform::run_to_completion(options, timeout);
  auto give_up = [&](std::string why) -> Result<ScreenFinish> {
    std::error_code ec;
    fs::remove(*temporary, ec);
    return std::unexpected(std::move(why));
  };
  if (!run) return give_up(run.error());
  if (run->timed_out) return give_up(fmt::format("FFmpeg did not finish within {} s", timeout.count() / 1000));
  if (!run->status.success()) {
    return give_up(fmt::format("FFmpeg ended with {}: {}", tools::exit_status_text(run->status),
                               tools::summarize_ffmpeg_stderr(run->stderr_text, run->stdout_text)));
  }
  // FFmpeg may end with 0 after a failed write (a full disk at the file's
  // end): only a copy with its movie header is whole.
  if (!finished_media_bytes(*temporary)) {
    return give_up(fmt::format("FFmpeg left an incomplete file: {}",
                               tools::summarize_ffmpeg_stderr(run->stderr_text, run->stdout_text)));
  }
  if (auto committed = platform::commit_temporary_file(*temporary, target); !committed) {
    return std::unexpected(committed.error());
  }
  std::error_code ec;
  fs::remove(recording, ec);
  return ScreenFinish::kFinished;
}

// The ordinary MP4 the encoder wrote beside the recording, put in place when
// it holds the frames' bytes of every whole fragment: the packets a copy
// would give (an encoder that ended at the end of its input wrote both
// whole). Anything else of it is removed, leaving its room to the copy.
bool take_encoder_video(const fs::path& session_dir, const fs::path& recording, const FragmentScan& scan) {
  const fs::path part = session_dir / std::string(capture::kFinishedScreenPartFile);
  std::error_code ec;
  const auto status = fs::symlink_status(part, ec);
  if (!fs::exists(status)) return false;
  if (fs::is_regular_file(status) && finished_media_bytes(part) == scan.media_bytes) {
    auto renamed = platform::rename_durably(part, session_dir / std::string(capture::kRawScreenFile));
    if (renamed) {
      fs::remove(recording, ec);
      return true;
    }
    kLog.error("Could not put the encoder's video in place in '{}': {}", session_dir.string(), renamed.error());
  }
  fs::remove(part, ec);
  return false;
}

Result<ScreenFinish> use_recording_in_place(const fs::path& session_dir, const fs::path& recording) {
  const FragmentScan scan = scan_fragments(recording);
  if (scan.fragments == 0) return fail("'{}' holds no whole second of video", recording.string());
  std::error_code ec;
  fs::resize_file(recording, scan.whole_bytes, ec);
  if (ec) return fail("Cannot cut '{}' after its last whole second: {}", recording.string(), ec.message());
  // Renamed, never removed: on failure the recording stays to be finished later.
  if (auto renamed = platform::rename_durably(recording, session_dir / std::string(capture::kRawScreenFile));
      !renamed) {
    return std::unexpected(renamed.error());
  }
  return ScreenFinish::kFinished;
}

}  // namespace

FragmentScan scan_fragments(const fs::path& file) {
  FragmentScan scan;
  std::ifstream in(file, std::ios::binary);
  if (!in) return scan;
  const uint64_t end = file_size(in);
  uint64_t at = 0;
  bool index_seen = false;
  // Up to the first box cut in its middle.
  while (const auto box = read_box(in, at, end)) {
    if (box->type == "moof") index_seen = true;
    at += box->size;
    if (box->type == "mdat" && index_seen) {
      ++scan.fragments;
      scan.whole_bytes = at;
      scan.media_bytes += box->size - box->header_size;
      index_seen = false;
    }
  }
  return scan;
}

uint64_t whole_fragments(const fs::path& file) { return scan_fragments(file).fragments; }

std::optional<uint64_t> finished_media_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const auto layout = ordinary_layout(in);
  if (!layout) return std::nullopt;
  return layout->media_bytes;
}

std::optional<double> finished_video_seconds(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const auto layout = ordinary_layout(in);
  if (!layout) return std::nullopt;
  const Box* moov = &layout->moov;
  const uint64_t moov_at = layout->moov_at;
  // Its first boxes: the movie header comes first, the sample tables after it.
  const uint64_t moov_end = moov_at + moov->size;
  for (uint64_t child = moov_at + moov->header_size; child < moov_end;) {
    const auto box = read_box(in, child, moov_end);
    if (!box) return std::nullopt;
    // Fragments announced (mvex): FFmpeg takes the length from them instead.
    if (box->type == "mvex") return std::nullopt;
    if (box->type != "mvhd") {
      child += box->size;
      continue;
    }
    const uint64_t body = box->size - box->header_size;
    std::array<unsigned char, 32> mvhd{};
    in.clear();
    if (body < 20 || !in.seekg(static_cast<std::streamoff>(child + box->header_size)) ||
        !in.read(reinterpret_cast<char*>(mvhd.data()), static_cast<std::streamsize>(std::min<uint64_t>(body, 32)))) {
      return std::nullopt;
    }
    const auto read_be = [&](size_t from, size_t width) {
      uint64_t value = 0;
      for (size_t i = 0; i < width; ++i) value = (value << 8) | mvhd[from + i];
      return value;
    };
    const bool wide = mvhd[0] == 1;
    if (wide && body < 32) return std::nullopt;
    const uint64_t timescale = read_be(wide ? 20 : 12, 4);
    const uint64_t duration = read_be(wide ? 24 : 16, wide ? 8 : 4);
    const uint64_t unknown = wide ? UINT64_MAX : UINT32_MAX;
    if (timescale == 0 || duration == 0 || duration == unknown) return std::nullopt;
    // Whole microseconds, halves away from zero, as FFmpeg rescales it.
    const unsigned __int128 micros = (static_cast<unsigned __int128>(duration) * 1'000'000u + timescale / 2) / timescale;
    return static_cast<double>(static_cast<uint64_t>(micros)) / 1e6;
  }
  return std::nullopt;
}

bool has_screen_recording(const fs::path& session_dir) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(recording_file(session_dir), ec));
}

Result<ScreenFinish> finish_screen_recording(const fs::path& session_dir, const std::string& ffmpeg) {
  std::lock_guard lock(g_finish_mutex);
  const fs::path recording = recording_file(session_dir);
  std::error_code ec;
  const auto status = fs::symlink_status(recording, ec);
  if (!fs::exists(status)) return ScreenFinish::kNothingToFinish;
  // Only the file the recorder wrote: a link or a FIFO planted under its name
  // is never read (a FIFO would hold FFmpeg for good).
  if (!fs::is_regular_file(status)) return fail("'{}' is not a regular file", recording.string());
  if (platform::FileLock::is_held(recording)) return ScreenFinish::kBeingRecorded;
  auto size = platform::regular_file_size(recording, UINT64_MAX);
  if (!size) return std::unexpected(size.error());
  const FragmentScan scan = scan_fragments(recording);
  if (scan.fragments == 0) {
    fs::remove(recording, ec);
    fs::remove(session_dir / std::string(capture::kFinishedScreenPartFile), ec);
    kLog.info("The screen recording in '{}' ended before its first second: nothing to keep", session_dir.string());
    return ScreenFinish::kEmpty;
  }
  if (take_encoder_video(session_dir, recording, scan)) return ScreenFinish::kFinished;
  auto finished = copy_into_raw_screen(session_dir, recording, *size, ffmpeg);
  // FFmpeg does not always say that the disk was full (a trailer it could not
  // write still ends it with 0): a copy that failed where it had no room is taken for one.
  const auto no_room = [&] {
    if (finished.error().find("No space left") != std::string::npos) return true;
    const fs::space_info space = fs::space(session_dir, ec);
    return !ec && space.available < *size;
  };
  if (!finished && no_room()) {
    // No room for a copy: the recording itself, cut after its last whole
    // fragment, is a playable (fragmented) MP4 and becomes the session's video.
    kLog.error("No room to copy the screen video in '{}': using the recording as it is", session_dir.string());
    if (auto in_place = use_recording_in_place(session_dir, recording); in_place) return in_place;
  }
  if (!finished) {
    kLog.error("Could not finish the screen video in '{}': {}", session_dir.string(), finished.error());
    tools::app_log(fmt::format("[Tavlet] Could not finish the screen video in {}: {}", session_dir.string(),
                               finished.error()));
  }
  return finished;
}

void finish_session_being_opened(const fs::path& path, const std::string& ffmpeg) {
  std::error_code ec;
  const fs::path folder = fs::is_directory(path, ec) ? path : path.parent_path();
  if (folder.empty() || !has_screen_recording(folder)) return;
  kLog.info("Opening '{}', whose recording was cut short: finishing it first", folder.string());
  (void)finish_screen_recording(folder, ffmpeg);
}

std::vector<InterruptedSession> finish_interrupted_sessions(const fs::path& root, const std::string& ffmpeg) {
  std::vector<InterruptedSession> sessions;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    // A linked folder is not one of the sessions here: finishing it would
    // write into (and remove the recording from) wherever the link points.
    if (it->is_symlink(entry_ec) || !it->is_directory(entry_ec) || !has_screen_recording(it->path())) continue;
    auto finished = finish_screen_recording(it->path(), ffmpeg);
    if (finished && (*finished == ScreenFinish::kBeingRecorded || *finished == ScreenFinish::kNothingToFinish)) {
      continue;
    }
    InterruptedSession session{it->path().string(), finished.value_or(ScreenFinish::kNone),
                               finished ? std::string() : finished.error()};
    kLog.info("Recording cut short in '{}': {}", session.session_dir,
              finished ? "finished" : "not finished: " + session.error);
    sessions.push_back(std::move(session));
  }
  return sessions;
}

std::string interrupted_session_notice(const InterruptedSession& session) {
  const std::string name = fs::path(session.session_dir).filename().string();
  switch (session.outcome) {
    case ScreenFinish::kFinished:
      return fmt::format("The recording \"{}\" was cut short (the program or the computer stopped during it). "
                         "It has been recovered; its last second may be missing.",
                         name);
    case ScreenFinish::kEmpty:
      return fmt::format("The recording \"{}\" was cut short before its first second: there was no video to "
                         "recover.",
                         name);
    default:
      return fmt::format("The recording \"{}\" was cut short and could not be finished: {}. It is kept as it is; "
                         "free some disk space and start Tavlet again to finish it.",
                         name, session.error);
  }
}

}  // namespace tavlet::app
