#pragma once
// The timeline's waveform from a session's recorded sound: the mix the export
// holds (see audio/session_mix.h), as the root mean square of each stretch of
// time, scaled by 3 and clamped to [0.05, 1.0]. Stretches are measured in
// milliseconds of recording time from the recording's start, so a value
// stands where the timeline's ruler puts its time.
//
// A session's levels are summed once per 10 ms on several threads and kept
// (a few sessions, until their tracks change); a stretch of 10 ms or more is
// answered from them, a finer one (a timeline zoomed in) from the tracks
// themselves. Any thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::app {

inline constexpr uint64_t kDefaultWaveformPeaks = 120;
inline constexpr uint64_t kMaxWaveformPeaks = 4'000'000;
inline constexpr float kWaveformFloor = 0.05f;
inline constexpr uint64_t kLevelBucketMs = 10;

// A value of the waveform from a mean square: sqrt times 3, within [0.05, 1]
// (a NaN from a damaged file lands on the floor).
float waveform_value(double mean_square);

// The mean square of the mix per 10 ms from the recording's start; the last
// bucket may be shorter.
struct WaveformLevels {
  std::vector<float> mean_square;
  uint64_t duration_ms = 0;
};

// Sums the session's levels (no cache). Nothing when it has no track.
std::optional<WaveformLevels> measure_waveform_levels(const std::filesystem::path& folder);

// `count` values for [start_ms, end_ms) of the session in `folder`, each for
// an equal part of it; 0 for time after the recording's end. Empty when the
// session has no track. Without a range, the whole recording.
struct WaveformRequest {
  uint64_t count = kDefaultWaveformPeaks;
  std::optional<double> start_ms;
  std::optional<double> end_ms;
};
Result<std::vector<float>> session_waveform(const std::filesystem::path& folder, const WaveformRequest& request);

// The same from levels already summed (the stretches of 10 ms or more).
std::vector<float> waveform_from_levels(const WaveformLevels& levels, double start_ms, double end_ms, uint64_t count);

}  // namespace tavlet::app
