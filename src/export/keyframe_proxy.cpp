#include "export/keyframe_proxy.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"
#include "tools/encoder_choice.h"
#include "tools/ffmpeg_args.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::exporter {
namespace {

const Logger kLog{"OfflineExport"};

// Far more than any transcode of a file this size needs; a bound for an
// FFmpeg that hangs.
std::chrono::milliseconds proxy_timeout(uint64_t source_bytes) {
  return std::chrono::minutes(5) + std::chrono::seconds(source_bytes / (1u << 20));
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

std::string join_session_path(std::string_view session_dir, std::string_view name) {
  if (session_dir.empty()) return std::string(name);
  std::string joined(session_dir);
  if (!joined.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

std::vector<std::string> keyframe_proxy_encoder_options(std::string_view encoder) {
  if (encoder == "h264_nvenc") return {"-preset", "p1", "-g", "1", "-cq", "12"};
  if (encoder == "h264_amf") return {"-quality", "speed", "-g", "1"};
  if (encoder == "h264_qsv") return {"-preset", "veryfast", "-g", "1"};
  return {"-preset", "ultrafast", "-g", "1", "-crf", "12"};
}

std::vector<std::string> keyframe_proxy_args(const std::string& source, const std::string& output,
                                             std::string_view encoder) {
  std::vector<std::string> args{"-y", "-i", tools::ffmpeg_file_arg(source), "-c:v", std::string(encoder)};
  for (auto& option : keyframe_proxy_encoder_options(encoder)) args.push_back(std::move(option));
  args.push_back("-an");
  args.push_back(tools::ffmpeg_file_arg(output));
  return args;
}

Result<std::string> prepare_keyframe_proxy(const std::string& session_dir) {
  // The source check comes first so that a wrong folder never waits for the
  // encoder trials of the first preferred_encoder() call.
  if (!exists(join_session_path(session_dir, "muxed_screen.mp4")) &&
      !exists(join_session_path(session_dir, "raw_screen.mp4"))) {
    return fail("No source video found in session directory");
  }
  return prepare_keyframe_proxy_with(session_dir, tools::find_ffmpeg(), tools::preferred_encoder());
}

Result<std::string> prepare_keyframe_proxy_with(const std::string& session_dir, const std::string& ffmpeg_path,
                                                std::string_view encoder) {
  std::string source = join_session_path(session_dir, "muxed_screen.mp4");
  if (!exists(source)) source = join_session_path(session_dir, "raw_screen.mp4");
  if (!exists(source)) return fail("No source video found in session directory");
  // A link planted in a received session would make this read another file
  // of the user (or a device) into a proxy the pages can fetch.
  const std::string folder = session_dir.empty() ? std::string(".") : session_dir;
  if (!platform::resolves_inside(source, folder)) {
    return fail("The session video '{}' leads outside the session folder", source);
  }
  // Only a regular file: FFmpeg would wait on a FIFO for good.
  auto source_bytes = platform::regular_file_size(source, UINT64_MAX);
  if (!source_bytes) return fail("The session video '{}' cannot be read: {}", source, source_bytes.error());
  const std::string output = join_session_path(session_dir, kKeyframeProxyName);
  // FFmpeg writes a fresh file of ours, renamed over the proxy's name: never
  // through a link planted under that name.
  auto temp = platform::reserve_temporary_file(output);
  if (!temp) return fail("Failed to generate keyframe-only proxy video: {}", temp.error());

  platform::SpawnOptions options;
  options.program = ffmpeg_path;
  options.args = keyframe_proxy_args(source, temp->string(), encoder);
  kLog.info("Transcoding proxy to keyframe-only video...");
  auto child = platform::ChildProcess::spawn(options);
  std::error_code ec;
  if (!child) {
    std::filesystem::remove(*temp, ec);
    return fail("FFmpeg launch error: {}", child.error());
  }
  const auto timeout = proxy_timeout(*source_bytes);
  const auto status = child->wait_for(timeout);
  if (!status) {
    child->kill();
    child->wait();
    std::filesystem::remove(*temp, ec);
    return fail("Failed to generate keyframe-only proxy video: FFmpeg did not finish within {} s",
                timeout.count() / 1000);
  }
  if (!status->success()) {
    std::filesystem::remove(*temp, ec);
    return fail("Failed to generate keyframe-only proxy video");
  }
  if (auto committed = platform::commit_temporary_file(*temp, output); !committed) {
    return fail("Failed to generate keyframe-only proxy video: {}", committed.error());
  }
  kLog.info("Keyframe proxy generated: {}", output);
  return output;
}

void cleanup_keyframe_proxy(const std::string& session_dir) {
  const std::string path = join_session_path(session_dir, kKeyframeProxyName);
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(status)) return;
  // Only our own file: a folder that happens to carry the name is not removed.
  if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
    std::filesystem::remove(path, ec);
  }
  kLog.info("Cleaned up keyframe proxy video.");
}

}  // namespace tavlet::exporter
