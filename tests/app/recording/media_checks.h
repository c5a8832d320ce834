/*
 * Test helpers that run ffmpeg and ffprobe as child processes to make short media and read back
 * facts about its streams, plus a scoped tmpfs mount for tests that fill a disk. Every maker and
 * prober goes through run_tool, which gives stdout only for a clean exit within 60 seconds. A
 * failed tool run therefore surfaces as an empty optional, false or "failed", rather than an
 * exception. The probes parse ffprobe's JSON and take the first matching stream.
 */
#pragma once
// Small media made and measured with the real FFmpeg tools, and a small disk
// to fill.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/child_process.h"


namespace tavlet::app {

// Both output streams are piped so nothing spills into the test output. The result is nullopt when
// the spawn fails, the run times out or the exit status is not success.
inline std::optional<std::string> run_tool(const std::string& program, std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = std::move(args);
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, std::chrono::seconds(60));
  if (!run || run->timed_out || !run->status.success()) return std::nullopt;
  return run->stdout_text;
}

// Makes a 320x240, 20 fps test pattern with x264 at the ultrafast preset. The result is true only
// if ffmpeg exited cleanly.
inline bool make_test_video(const std::string& path, double seconds) {
  return run_tool("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i",
                             fmt::format("testsrc=size=320x240:rate=20:duration={}", seconds), "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p", path})
      .has_value();
}

// Makes a 440 Hz sine at 48 kHz as 32-bit float PCM, with the requested channel count.
inline bool make_test_tone(const std::string& path, double seconds, int channels) {
  return run_tool("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i",
                             fmt::format("sine=frequency=440:sample_rate=48000:duration={}", seconds), "-ac",
                             std::to_string(channels), "-c:a", "pcm_f32le", path})
      .has_value();
}

// MD5 of the first video stream's packets, as stored (no decoding).
inline std::string video_stream_md5(const std::string& path) {
  // "-f md5 -" writes a single hash line of the copied packets to stdout.
  return run_tool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "md5", "-"})
      .value_or("failed");
}

struct AudioStreamInfo {
  std::string codec;
  int channels = 0;
  int sample_rate = 0;
  double duration_s = 0;
};

// ffprobe's JSON can give numbers as strings, as with sample_rate and duration. Strings are parsed
// with from_chars, and text that does not parse, or any other JSON kind, gives 0.
inline double json_number_text(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return 0;
  const std::string text = value.get<std::string>();
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

// The selector picks the stream, such as "a:0". The result is nullopt if the tool fails, its
// output is not JSON, or it lists no streams.
inline std::optional<nlohmann::json> probe_stream(const std::string& path, const std::string& selector) {
  auto out = run_tool("ffprobe", {"-v", "error", "-select_streams", selector, "-show_entries",
                                  "stream=codec_name,channels,sample_rate,duration", "-of", "json", path});
  if (!out) return std::nullopt;
  auto doc = nlohmann::json::parse(*out, nullptr, false);
  if (doc.is_discarded() || !doc.contains("streams") || doc["streams"].empty()) return std::nullopt;
  return doc["streams"][0];
}

inline std::optional<AudioStreamInfo> probe_audio(const std::string& path) {
  auto stream = probe_stream(path, "a:0");
  if (!stream) return std::nullopt;
  AudioStreamInfo info;
  info.codec = stream->value("codec_name", "");
  info.channels = stream->value("channels", 0);
  // Goes through the text parser because sample_rate may arrive as a string, then is narrowed to
  // int.
  info.sample_rate = static_cast<int>(json_number_text(stream->value("sample_rate", nlohmann::json())));
  info.duration_s = json_number_text(stream->value("duration", nlohmann::json()));
  return info;
}

inline std::optional<double> probe_video_duration(const std::string& path) {
  auto stream = probe_stream(path, "v:0");
  if (!stream) return std::nullopt;
  return json_number_text(stream->value("duration", nlohmann::json()));
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tmpfs of `bytes` mounted at `folder` while this lives. It is mounted for
// every process, not in a namespace of the test's thread: the children that
// write into it are started by the child-process layer's own thread.
class SmallDisk {
 public:
  // Nothing (with the reason) where mounting is not allowed.
  static std::optional<SmallDisk> mount(const std::filesystem::path& folder, uint64_t bytes, std::string& why) {
    // Mounting needs the right privileges. On failure, errno's message is put in why so the caller
    // can skip with a reason.
    if (::mount("tavlet-test", folder.c_str(), "tmpfs", 0, fmt::format("size={}", bytes).c_str()) != 0) {
      why = fmt::format("mount tmpfs: {}", std::strerror(errno));
      return std::nullopt;
    }
    return SmallDisk(folder);
  }
  // The moved-from object is left with an empty folder, so only one destructor unmounts.
  SmallDisk(SmallDisk&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
  SmallDisk& operator=(SmallDisk&&) = delete;
  ~SmallDisk() {
    // MNT_DETACH detaches the mount even while files in it are still open.
    if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }

 private:
  explicit SmallDisk(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

}  // namespace tavlet::app
