#include "smart_trim/audio_loading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "audio/wav_reader.h"
#include "base/log.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"

namespace tavlet::smart_trim {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"SmartTrim"};

// The decoded audio is held in memory (96 kB a second): three hours at most.
constexpr int kMaxDecodedSeconds = 3 * 60 * 60;

bool has_extension(const fs::path& path, std::string_view ext) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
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

int16_t from_float_sample(float value, uint16_t bits_per_sample) {
  if (bits_per_sample == 16) {
    // The reader scaled by 1/32768; undo it exactly.
    return static_cast<int16_t>(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
  }
  if (std::isnan(value)) return 0;
  return static_cast<int16_t>(std::clamp(value * 32767.0f, -32768.0f, 32767.0f));
}

std::optional<LoadedAudio> convert(const audio::WavData& wav) {
  if (wav.samples.empty()) return std::nullopt;
  LoadedAudio audio;
  audio.channels = static_cast<uint16_t>(wav.channels);
  audio.sample_rate_hz = wav.sample_rate_hz;
  audio.samples.reserve(wav.samples.size());
  for (float v : wav.samples) audio.samples.push_back(from_float_sample(v, wav.bits_per_sample));
  return audio;
}

uint32_t read_le32(const std::vector<char>& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

void write_le32(std::vector<char>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The WAV reader reads files; a repaired image goes through a private temporary file.
std::optional<audio::WavData> read_wav_image(const std::vector<char>& bytes) {
  char name[] = "/tmp/tavlet_wav_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return std::nullopt;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  std::optional<audio::WavData> parsed;
  if (written) {
    if (auto wav = audio::read_wav(name)) parsed = std::move(*wav);
  }
  ::unlink(name);
  return parsed;
}

}  // namespace

std::optional<fs::path> choose_audio_source(const fs::path& folder) {
  for (const char* name : {"mic_track.wav", "system_audio_track.wav", "raw_screen.mp4", "muxed_screen.mp4"}) {
    const fs::path candidate = folder / name;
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

bool repair_wav_header(std::vector<char>& bytes, size_t& header_end) {
  header_end = 0;
  const size_t length = bytes.size();
  if (length < 45 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  write_le32(bytes, 4, static_cast<uint32_t>(std::min<uint64_t>(length - 8, UINT32_MAX)));
  size_t pos = 12;
  while (pos + 8 <= length) {
    if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
      write_le32(bytes, pos + 4, static_cast<uint32_t>(std::min<uint64_t>(length - pos - 8, UINT32_MAX)));
      if (length - pos - 8 <= UINT32_MAX) header_end = pos + 8;
      break;
    }
    const uint64_t next = static_cast<uint64_t>(pos) + 8 + read_le32(bytes, pos + 4);
    if (next + 8 > length) break;
    pos = static_cast<size_t>(next);
  }
  return true;
}

std::optional<LoadedAudio> load_wav(const fs::path& path, bool may_write_back) {
  if (auto wav = audio::read_wav(path.string())) return convert(*wav);

  auto read = platform::read_regular_file(path, platform::kWavMaxBytes);
  if (!read) return std::nullopt;
  std::vector<char> bytes(read->begin(), read->end());
  read->clear();
  read->shrink_to_fit();
  size_t header_end = 0;
  if (!repair_wav_header(bytes, header_end)) return std::nullopt;
  auto wav = read_wav_image(bytes);
  if (!wav) return std::nullopt;
  auto audio = convert(*wav);
  if (!audio) return std::nullopt;
  kLog.info("Successfully recovered ill-formed WAV header: {}", path.string());
  // Never rewrite a track that a recording is still writing, nor one whose data
  // chunk would not end at the end of the file.
  if (may_write_back && header_end > 0) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(header_end));
  }
  return audio;
}

std::optional<LoadedAudio> load_with_ffmpeg(const fs::path& path, const std::string& ffmpeg_path) {
  if (size_or_zero(path) == 0) return std::nullopt;
  // Only media of the session's kinds, read as that kind: probing by content
  // would take a concat or playlist script named .mp4 and follow it to any
  // file or address, for as long as it names more.
  const char* demuxer = has_extension(path, "wav") ? "wav" : has_extension(path, "mp4") ? "mp4" : nullptr;
  if (demuxer == nullptr) return std::nullopt;
  kLog.info("Using FFmpeg audio extraction fallback for {}", path.string());
  platform::SpawnOptions options;
  options.program = ffmpeg_path;
  options.args = {"-nostdin", "-protocol_whitelist", "file", "-f", demuxer, "-i", "file:" + fs::absolute(path).string(),
                  "-vn", "-ac", "1", "-ar", "48000", "-t", std::to_string(kMaxDecodedSeconds), "-f", "s16le", "-"};
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, std::chrono::minutes(10));
  if (!run || !run->status.success() || run->stdout_text.size() < 2) return std::nullopt;
  LoadedAudio audio;
  audio.channels = 1;
  audio.sample_rate_hz = 48000;
  const std::string& raw = run->stdout_text;
  audio.samples.resize(raw.size() / 2);
  for (size_t i = 0; i < audio.samples.size(); ++i) {
    const auto lo = static_cast<unsigned char>(raw[2 * i]);
    const auto hi = static_cast<unsigned char>(raw[2 * i + 1]);
    audio.samples[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  }
  return audio;
}

}  // namespace tavlet::smart_trim
