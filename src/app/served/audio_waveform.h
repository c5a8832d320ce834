#pragma once
// The timeline's bar heights from a session's recorded audio: the root mean
// square of consecutive runs of samples, scaled by 3 and clamped to
// [0.05, 1.0]. Any thread; reads whole WAV files.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavlet::app {

inline constexpr uint64_t kDefaultWaveformPeaks = 120;
inline constexpr float kWaveformFloor = 0.05f;

// One value per run of (samples / num_peaks, at least 1) samples, the last run
// taking the rest; num_peaks 0 or no samples gives an empty list.
std::vector<float> waveform_peaks(std::span<const float> samples, uint64_t num_peaks);

// The interleaved samples of a 32-bit float WAV, up to the count its header
// declares; nothing for a missing or malformed file, any other sample format,
// or a file without samples.
std::optional<std::vector<float>> read_float_wav_samples(const std::string& path);

// The waveform of "{folder}/mic_track.wav", else of
// "{folder}/system_audio_track.wav"; empty when neither yields a sample.
std::vector<float> session_waveform(const std::string& folder, uint64_t num_peaks);

}  // namespace tavlet::app
