#pragma once
// The arithmetic that keeps a track on the shared clock: how many samples a
// track should hold at a moment, and how much silence each of the three fill
// points (the 50 ms pass, the data callback, the stop) may append. Pure
// functions; every count is in samples over all channels (a stereo frame is 2).
#include <cstdint>

namespace tavlet::audio {

enum class TrackKind { None, Microphone, SystemAudio };

struct FillLimits {
  uint64_t pass_threshold = 0;  // a pass fills only when the shortfall exceeds this
  uint64_t pass_cap = 0;        // most silence one pass appends (500 ms)
  uint64_t stop_cap = 0;        // most silence the stop appends (100 ms)
  uint64_t gap_cap = 0;         // largest gap the data callback fills (250 ms)
};

// `samples_per_second` = sample rate x channel count.
FillLimits fill_limits(TrackKind kind, uint64_t samples_per_second);

// Drops a partial frame: n - n mod channels (channels 0 or 1: n unchanged).
uint64_t whole_frames(uint64_t samples, uint32_t channels);

// Samples due after `elapsed_ns` of recorded time (128-bit intermediate).
uint64_t samples_for_ns(uint64_t elapsed_ns, uint64_t samples_per_second);

// Recorded time at `now_ns`; nothing when the start is unset (0) or `now_ns`
// does not lie after start + paused time.
struct Elapsed {
  bool valid = false;
  uint64_t ns = 0;
};
Elapsed recorded_ns(uint64_t now_ns, uint64_t start_time_ns, uint64_t total_paused_ns);

// Silence one 50 ms pass appends when `expected` samples are due.
uint64_t pass_fill(uint64_t expected, uint64_t written, const FillLimits& limits, uint32_t channels);

// Silence the data callback appends in front of a buffer of `buffer_samples`
// when `expected` samples are due once the buffer is written; a gap above the
// cap is left to the next pass.
uint64_t callback_gap_fill(uint64_t expected, uint64_t buffer_samples, uint64_t written,
                           const FillLimits& limits, uint32_t channels);

// Samples to drop from the head of a buffer that would put the track ahead of
// the clock: audio from before the start, or audio that arrived after a pass
// had already covered its time with silence. Whole frames, at most the buffer.
uint64_t callback_surplus(uint64_t expected, uint64_t buffer_samples, uint64_t written, uint32_t channels);

// Silence the stop appends. `end_ns` is the stop time (0: `now_ns`); the
// elapsed time is floored at 0 before and after the paused time comes off;
// an unset start (0) gives nothing.
uint64_t stop_top_up(uint64_t end_ns, uint64_t now_ns, uint64_t start_time_ns, uint64_t total_paused_ns,
                     uint64_t samples_per_second, uint64_t written, const FillLimits& limits, uint32_t channels);

}  // namespace tavlet::audio
