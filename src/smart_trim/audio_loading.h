#pragma once
// The smart trim's audio: a session's WAV track as 16-bit samples (repairing a
// broken header when that is safe), or any media file through FFmpeg as mono
// 48 kHz.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavlet::smart_trim {

struct LoadedAudio {
  std::vector<int16_t> samples;  // interleaved
  uint16_t channels = 0;
  uint32_t sample_rate_hz = 0;

  uint64_t total_ms() const {
    if (channels == 0 || sample_rate_hz == 0) return 0;
    return static_cast<uint64_t>(samples.size() / channels) * 1000 / sample_rate_hz;
  }
};

// The first of mic_track.wav, system_audio_track.wav, raw_screen.mp4,
// muxed_screen.mp4 over 100 bytes, else the first non-empty .mp4/.wav entry of the
// folder; regular files only.
std::optional<std::filesystem::path> choose_audio_source(const std::filesystem::path& folder);

// Reads a WAV file; a header that is rejected only for wrong RIFF/data sizes is
// repaired in memory and, when `may_write_back`, written over the file.
std::optional<LoadedAudio> load_wav(const std::filesystem::path& path, bool may_write_back);

// Mono 48 kHz 16-bit through FFmpeg, the first three hours at most; only
// .wav and .mp4 files, each read as its own format.
std::optional<LoadedAudio> load_with_ffmpeg(const std::filesystem::path& path, const std::string& ffmpeg_path);

// Repairs the RIFF size and the data chunk size of a WAV image in place; false
// when the bytes are not a RIFF/WAVE image of at least 45 bytes. `header_end`
// becomes the end of the data chunk's header when a data chunk was found and
// now reaches the end of the image (0 otherwise).
bool repair_wav_header(std::vector<char>& bytes, size_t& header_end);

}  // namespace tavlet::smart_trim
