#include "capture/screen_encoder.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "tools/ffmpeg_args.h"

namespace tavlet::capture {
namespace {

// The video is written twice through FFmpeg's tee muxer. First a fragmented
// MP4: the track header is written first and then one fragment (index and
// frames) about every second, each reaching the file as soon as it is
// complete. A recording cut short at any moment (the disk full, the program
// and FFmpeg killed) is readable up to its last whole fragment. Beside it the
// same packets as an ordinary MP4, whole once FFmpeg has written its end:
// after a stop that file is the finished video as it stands, so the editor
// does not wait for a copy (a second FFmpeg, half a second on a busy machine).
constexpr std::string_view kFragmentedSlave =
    "[f=mp4:movflags=+frag_keyframe+empty_moov+default_base_moof:frag_duration=1000000:flush_packets=1]";
constexpr std::string_view kOrdinarySlave = "[f=mp4]";

// A path as the tee muxer reads one of its outputs: FFmpeg's own escaping
// of \ ' | and white space, so no character of a folder's name ends the
// output or starts another.
std::string tee_output(std::string_view options, std::string_view path) {
  std::string out(options);
  for (char c : tools::ffmpeg_file_arg(path)) {
    if (c == '\\' || c == '\'' || c == '|' || std::isspace(static_cast<unsigned char>(c))) out += '\\';
    out += c;
  }
  return out;
}

std::vector<std::string> encoder_options(std::string_view encoder, uint32_t fps) {
  if (encoder == "h264_nvenc") return {"-preset", "p1", "-tune", "ull", "-rc", "cbr", "-pix_fmt", "yuv420p"};
  if (encoder == "h264_amf") return {"-usage", "lowlatency", "-pix_fmt", "yuv420p"};
  if (encoder == "h264_qsv") return {"-preset", "veryfast", "-pix_fmt", "yuv420p"};
  // Two slice threads: x264's automatic count (1.5 per processor) costs up to
  // three times the CPU per frame of a screen, and one thread leaves no headroom.
  return {"-pix_fmt", "yuv420p", "-preset", "ultrafast", "-tune", "zerolatency", "-threads", "2",
          "-g",       fmt::to_string(fps), "-bf", "0", "-crf", "22"};
}

std::string_view error_kind(int code) {
  switch (code) {
    case ENOENT: return "NotFound";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case ENOEXEC: return "ExecFormatError";
    case ENOMEM: return "OutOfMemory";
    default: return "Other";
  }
}

bool is_executable_file(const std::filesystem::path& path, int& error_code) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    error_code = ENOENT;
    return false;
  }
  using std::filesystem::perms;
  if (!std::filesystem::is_regular_file(status) ||
      (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) == perms::none) {
    error_code = EACCES;
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> screen_encoder_args(int32_t width, int32_t height, uint32_t fps, std::string_view encoder,
                                             std::string_view recording_path, std::string_view finished_path) {
  std::vector<std::string> args = {"-y",
                                   "-f",
                                   "rawvideo",
                                   "-pixel_format",
                                   "yuv420p",
                                   "-video_size",
                                   fmt::format("{}x{}", width, height),
                                   "-framerate",
                                   fmt::to_string(fps),
                                   "-i",
                                   "-",
                                   // The first frame is the writer's warm-up, sent at prepare.
                                   "-vf",
                                   "trim=start_frame=1,setpts=PTS-STARTPTS",
                                   "-c:v",
                                   std::string(encoder)};
  for (auto& option : encoder_options(encoder, fps)) args.push_back(std::move(option));
  // The frames are converted with the BT.601 matrix in limited range. Said in
  // the stream: the editor's engine takes an untagged HD stream for BT.709 and
  // would show the recording's colours shifted.
  args.insert(args.end(), {"-colorspace", "smpte170m", "-color_range", "tv"});
  // The tee muxer takes no stream by itself and, unlike the MP4 muxer, does
  // not ask for the codec's headers apart from the frames, which MP4 needs.
  args.insert(args.end(), {"-flags", "+global_header", "-map", "0:v", "-f", "tee"});
  args.push_back(tee_output(kFragmentedSlave, recording_path) + "|" + tee_output(kOrdinarySlave, finished_path));
  return args;
}

std::string quoted_path(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string render_os_error(int code) {
  return fmt::format("Os {{ code: {}, kind: {}, message: \"{}\" }}", code, error_kind(code), std::strerror(code));
}

std::expected<void, std::string> check_program_runnable(std::string_view program) {
  int code = ENOENT;
  if (program.empty()) return std::unexpected(render_os_error(ENOENT));
  if (program.find('/') != std::string_view::npos) {
    if (is_executable_file(std::filesystem::path(program), code)) return {};
    return std::unexpected(render_os_error(code));
  }
  const char* path_env = std::getenv("PATH");
  std::string_view dirs = path_env != nullptr ? path_env : "/usr/local/bin:/usr/bin:/bin";
  int first_error = ENOENT;
  while (true) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : std::string(dir)) / program;
    if (is_executable_file(candidate, code)) return {};
    if (code != ENOENT) first_error = code;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::unexpected(render_os_error(first_error));
}

}  // namespace tavlet::capture
