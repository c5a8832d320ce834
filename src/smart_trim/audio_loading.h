#pragma once
// The smart trim's audio, measured as it streams in: a session's tracks as the
// export mixes them (audio/session_mix.h), or any media file through FFmpeg
// as mono 48 kHz. Nothing longer than a read is held, so a recording of any
// length is covered to its end.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavlet::smart_trim {

// What the windows saw: the rate and channels the values came in, and the length.
struct StreamedAudio {
  uint32_t sample_rate_hz = 0;
  uint16_t channels = 0;
  uint64_t frames = 0;

  uint64_t total_ms() const { return sample_rate_hz == 0 ? 0 : frames * 1000 / sample_rate_hz; }
};

// Receives the audio's format once, then its interleaved 16-bit values in pieces.
struct AudioSink {
  std::function<void(uint32_t sample_rate_hz, uint16_t channels)> begin;
  std::function<void(std::span<const int16_t> values)> values;
};

// The first of mic_track.wav, system_audio_track.wav, raw_screen.mp4,
// muxed_screen.mp4 over 100 bytes, else the first non-empty .mp4/.wav entry of the
// folder; regular files only.
std::optional<std::filesystem::path> choose_audio_source(const std::filesystem::path& folder);

// The session's microphone and system tracks mixed; nothing when neither
// holds a sample. 32-bit float values become x * 32767 (clamped, toward zero),
// a lone 16-bit track keeps its values.
std::optional<StreamedAudio> stream_session_mix(const std::filesystem::path& folder, const AudioSink& sink);

// Mono 48 kHz 16-bit through FFmpeg, to the end; only .wav and .mp4 files,
// each read as its own format. Nothing when FFmpeg fails or yields no sample.
std::optional<StreamedAudio> stream_with_ffmpeg(const std::filesystem::path& path, const std::string& ffmpeg_path,
                                                const AudioSink& sink);

}  // namespace tavlet::smart_trim
