/*
 * Implements the track-clock arithmetic with guarded unsigned steps: every subtraction is checked
 * first so a count never wraps, products go through 128-bit integers, and each silence or drop
 * amount is cut to whole frames so channels never shift.
 */
#include "audio/fill_math.h"

#include <algorithm>

namespace tavlet::audio {

FillLimits fill_limits(TrackKind kind, uint64_t s) {
  // System audio fills after a 50 ms shortfall and the microphone after 100 ms. At 48 kHz stereo
  // (96000 per second) the thresholds are 4800 and 9600 samples, with a pass cap of 48000 and a
  // stop cap of 9600; the floor of 1 keeps a tiny rate from filling on any shortfall.
  const uint64_t threshold = kind == TrackKind::SystemAudio ? s / 20 : s / 10;
  return FillLimits{std::max<uint64_t>(threshold, 1), s / 2, s / 10};
}

uint64_t whole_frames(uint64_t samples, uint32_t channels) {
  return channels > 1 ? samples - samples % channels : samples;
}

uint64_t samples_for_ns(uint64_t elapsed_ns, uint64_t samples_per_second) {
  // In 64 bits, nanoseconds times 96000 per second would wrap after about 53 hours of recorded
  // time.
  const unsigned __int128 product = static_cast<unsigned __int128>(elapsed_ns) * samples_per_second;
  return static_cast<uint64_t>(product / 1'000'000'000u);
}

Elapsed recorded_ns(uint64_t now_ns, uint64_t start_time_ns, uint64_t total_paused_ns) {
  if (start_time_ns == 0) return {};
  // Summed in 128 bits, so a huge paused total cannot wrap around and make an early time look
  // recorded.
  const unsigned __int128 origin = static_cast<unsigned __int128>(start_time_ns) + total_paused_ns;
  if (now_ns <= origin) return {};
  return {true, static_cast<uint64_t>(now_ns - origin)};
}

uint64_t pass_fill(uint64_t expected, uint64_t written, const FillLimits& limits, uint32_t channels) {
  // Compared as written + threshold < expected, without overflowing the sum.
  if (expected <= written || expected - written <= limits.pass_threshold) return 0;
  return whole_frames(std::min(expected - written, limits.pass_cap), channels);
}

BufferPlacement place_buffer(uint64_t expected, uint64_t buffer_samples, uint64_t written, uint64_t trailing_fill,
                             uint32_t channels) {
  BufferPlacement placement;
  // A buffer reaching back before the start: its head goes, the rest starts at 0.
  const uint64_t before_start = expected < buffer_samples ? whole_frames(buffer_samples - expected, channels) : 0;
  const uint64_t first = expected > buffer_samples ? expected - buffer_samples : 0;
  if (first >= written) {
    // The buffer starts at or past the track's end: the gap is filled with silence and only the
    // pre-start head is dropped.
    placement.gap = whole_frames(first - written, channels);
    placement.drop = before_start;
    return placement;
  }
  const uint64_t overlap = written - first;
  // Trailing silence is taken back first, up to the overlap. Example, stereo: written 1000, first
  // 900, trailing_fill 60 give overlap 100, retract 60 and under_audio 40, so 40 samples are
  // dropped.
  placement.retract = whole_frames(std::min(overlap, trailing_fill), channels);
  const uint64_t under_audio = overlap - placement.retract;
  // Rounded up to whole frames: the kept part never reaches under written audio.
  const uint64_t frames = std::max<uint32_t>(channels, 1);
  // Rounding up: under_audio 3 in stereo drops 4, never 2; the min keeps the drop within the
  // buffer.
  placement.drop = std::min(buffer_samples, before_start + (under_audio + frames - 1) / frames * frames);
  return placement;
}

uint64_t stop_top_up(uint64_t end_ns, uint64_t now_ns, uint64_t start_time_ns, uint64_t total_paused_ns,
                     uint64_t samples_per_second, uint64_t written, const FillLimits& limits, uint32_t channels) {
  if (start_time_ns == 0) return 0;  // never started: nothing is due
  // A stop time of 0 means the stop has not been recorded, so the current time ends the take.
  const uint64_t end = end_ns != 0 ? end_ns : now_ns;
  uint64_t elapsed = end > start_time_ns ? end - start_time_ns : 0;
  elapsed = elapsed > total_paused_ns ? elapsed - total_paused_ns : 0;
  const uint64_t final_count = samples_for_ns(elapsed, samples_per_second);
  if (final_count <= written) return 0;
  return whole_frames(std::min(final_count - written, limits.stop_cap), channels);
}

}  // namespace tavlet::audio
