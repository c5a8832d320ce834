#include "app/served/audio_waveform.h"

#include <cmath>

#include "audio/wav_reader.h"

namespace tavlet::app {

std::vector<float> waveform_peaks(std::span<const float> samples, uint64_t num_peaks) {
  std::vector<float> peaks;
  if (num_peaks == 0 || samples.empty()) return peaks;
  const uint64_t chunk = std::max<uint64_t>(samples.size() / num_peaks, 1);
  // The page chooses num_peaks: reserve by the runs there are, never by its value.
  peaks.reserve((samples.size() + chunk - 1) / chunk);
  for (size_t start = 0; start < samples.size(); start += chunk) {
    const auto run = samples.subspan(start, std::min<uint64_t>(chunk, samples.size() - start));
    float sum_squares = 0.0f;
    for (float sample : run) sum_squares += sample * sample;
    float value = std::sqrt(sum_squares / static_cast<float>(run.size())) * 3.0f;
    // Written as comparisons so that a NaN from a damaged file lands on the floor.
    if (!(value >= kWaveformFloor)) value = kWaveformFloor;
    if (value > 1.0f) value = 1.0f;
    peaks.push_back(value);
  }
  return peaks;
}

std::optional<std::vector<float>> read_float_wav_samples(const std::string& path) {
  auto wav = audio::read_wav(path);
  // 16-bit recordings are not ours: the recorder writes 32-bit float tracks.
  if (!wav || wav->bits_per_sample != 32 || wav->samples.empty()) return std::nullopt;
  return std::move(wav->samples);
}

std::vector<float> session_waveform(const std::string& folder, uint64_t num_peaks) {
  for (const char* name : {"mic_track.wav", "system_audio_track.wav"}) {
    if (auto samples = read_float_wav_samples(folder + "/" + name)) return waveform_peaks(*samples, num_peaks);
  }
  return {};
}

}  // namespace tavlet::app
