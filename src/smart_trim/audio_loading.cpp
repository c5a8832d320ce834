/*
 * Picks a session's audio source and streams its samples into an AudioSink as interleaved 16-bit
 * values. The samples come either from the session's WAV tracks through audio::SessionMix, or from
 * one file through an FFmpeg child whose stdout is piped back. Each path calls sink.begin once
 * with the format before any sink.values call, and counts the frames it delivers into the returned
 * StreamedAudio. Reads come in fixed pieces, four seconds of frames or up to 1 MiB of bytes, into
 * reused buffers.
 */
#include "smart_trim/audio_loading.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/session_mix.h"
#include "base/log.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"

namespace tavlet::smart_trim {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"SmartTrim"};

bool has_extension(const fs::path& path, std::string_view ext) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  // The dot may not be the first character and the extension must match in length, so ".mp4" alone
  // and "a.mp4x" fail while "clip.MP4" matches; `ext` is compared as given, so it must be
  // lowercase.
  if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 != ext.size()) return false;
  return std::equal(ext.begin(), ext.end(), name.begin() + static_cast<std::ptrdiff_t>(dot) + 1,
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Only regular files count: a FIFO or a device named like a track would block
// the reader or FFmpeg for good.
uint64_t size_or_zero(const fs::path& path) {
  const auto size = platform::regular_file_size(path, UINT64_MAX);
  return size ? *size : 0;
}

int16_t from_float_sample(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<int16_t>(std::clamp(value * 32767.0f, -32768.0f, 32767.0f));
}

// The reader scaled 16-bit values by 1/32768; undo it exactly.
int16_t from_16bit_sample(float value) {
  return static_cast<int16_t>(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
}

}  // namespace

std::optional<fs::path> choose_audio_source(const fs::path& folder) {
  for (const char* name : {"mic_track.wav", "system_audio_track.wav", "raw_screen.mp4", "muxed_screen.mp4"}) {
    const fs::path candidate = folder / name;
    // A named candidate of 100 bytes or fewer is passed over; the directory scan below takes any
    // non-empty .mp4 or .wav, in whatever order the directory yields them.
    if (size_or_zero(candidate) > 100) return candidate;
  }
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    if (!has_extension(it->path(), "mp4") && !has_extension(it->path(), "wav")) continue;
    if (size_or_zero(it->path()) > 0) return it->path();
  }
  return std::nullopt;
}

std::optional<StreamedAudio> stream_session_mix(const fs::path& folder, const AudioSink& sink) {
  const auto mix = audio::SessionMix::open(folder);
  if (!mix) return std::nullopt;
  const audio::WavStream* single = mix->single_track();
  // Only a lone 16-bit track can be restored exactly; a mix of tracks, or a float track, goes
  // through the x * 32767 conversion.
  const bool exact_16bit = single != nullptr && single->bits_per_sample() == 16;
  StreamedAudio streamed{mix->sample_rate_hz(), static_cast<uint16_t>(mix->channels()), 0};
  sink.begin(streamed.sample_rate_hz, streamed.channels);
  std::vector<float> piece;
  std::vector<int16_t> values;
  // Each read covers four seconds of frames; the max keeps the step above zero for a rate of 0,
  // with which first would never advance.
  const uint64_t frames_per_read = std::max<uint64_t>(mix->sample_rate_hz(), 1) * 4;
  for (uint64_t first = 0; first < mix->frame_count(); first += frames_per_read) {
    const uint64_t got = mix->read(first, frames_per_read, piece);
    if (got == 0) break;
    values.resize(piece.size());
    for (size_t i = 0; i < piece.size(); ++i) {
      values[i] = exact_16bit ? from_16bit_sample(piece[i]) : from_float_sample(piece[i]);
    }
    sink.values(values);
    streamed.frames += got;
  }
  return streamed;
}

std::optional<StreamedAudio> stream_with_ffmpeg(const fs::path& path, const std::string& ffmpeg_path,
                                                const AudioSink& sink) {
  if (size_or_zero(path) == 0) return std::nullopt;
  // Only media of the session's kinds, read as that kind: probing by content
  // would take a concat or playlist script named .mp4 and follow it to any
  // file or address, for as long as it names more.
  const char* demuxer = has_extension(path, "wav") ? "wav" : has_extension(path, "mp4") ? "mp4" : nullptr;
  if (demuxer == nullptr) return std::nullopt;
  kLog.info("Using FFmpeg audio extraction fallback for {}", path.string());
  platform::SpawnOptions options;
  options.program = ffmpeg_path;
  // The 'file:' prefix, with only the file protocol allowed, stops FFmpeg from reading the name as
  // another protocol; -vn drops the video, and stdout carries raw mono 48 kHz little-endian 16-bit
  // values.
  options.args = {"-nostdin", "-v", "error", "-protocol_whitelist", "file", "-f", demuxer,
                  "-i", "file:" + fs::absolute(path).string(), "-vn", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"};
  options.stdout_mode = platform::StdioMode::Pipe;
  options.pipe_size_bytes = 1 << 20;
  auto child = platform::ChildProcess::spawn(options);
  if (!child) return std::nullopt;
  StreamedAudio streamed{48000, 1, 0};
  sink.begin(streamed.sample_rate_hz, streamed.channels);
  std::vector<std::byte> bytes(1 << 20);
  std::vector<int16_t> values;
  size_t carried = 0;  // an odd byte left from the previous read
  while (true) {
    // Each read lands after any byte carried from the last one: 5 bytes make 2 values and move the
    // fifth byte to bytes[0], so the next read starts at index 1.
    auto got = child->read_stdout(std::span(bytes).subspan(carried));
    if (!got || *got == 0) break;
    const size_t available = carried + *got;
    values.resize(available / 2);
    for (size_t i = 0; i < values.size(); ++i) {
      const auto lo = static_cast<unsigned char>(bytes[2 * i]);
      const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
      values[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    sink.values(values);
    streamed.frames += values.size();
    carried = available % 2;
    if (carried) bytes[0] = bytes[available - 1];
  }
  // Its output has ended: FFmpeg is exiting. The bound is for one that does not.
  auto status = child->wait_for(std::chrono::seconds(30));
  if (!status) {
    child->kill();
    child->wait();
    return std::nullopt;
  }
  // A non-zero exit, or no values at all, gives nothing, though the sink may already have received
  // values streamed before the failure.
  if (!status->success() || streamed.frames == 0) return std::nullopt;
  return streamed;
}

}  // namespace tavlet::smart_trim
