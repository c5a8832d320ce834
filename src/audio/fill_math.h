#pragma once
// The arithmetic that keeps a track on the shared clock: how many samples a
// track should hold at a moment, how much silence the 50 ms pass and the stop
// may append, and where a captured buffer goes. Pure
// functions; every count is in samples over all channels (a stereo frame is 2).
#include <cstdint>

namespace tavlet::audio {

enum class TrackKind { None, Microphone, SystemAudio };

struct FillLimits {
  uint64_t pass_threshold = 0;  // a pass fills only when the shortfall exceeds this
  uint64_t pass_cap = 0;        // most silence one pass appends (500 ms)
  uint64_t stop_cap = 0;        // most silence the stop appends (100 ms)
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

// Where a buffer goes, `expected` being the samples due at the instant just
// after its last sample (its capture instant plus its length): the silence to
// append in front of it (its first sample lies past the track's end), the
// trailing silence to take back (it covered the buffer's time before the
// buffer came), and the samples to drop from its head (captured before the
// start or a resume, or under audio already written). Whole frames; the drop
// is at most the buffer.
struct BufferPlacement {
  uint64_t gap = 0;
  uint64_t retract = 0;
  uint64_t drop = 0;
};
BufferPlacement place_buffer(uint64_t expected, uint64_t buffer_samples, uint64_t written, uint64_t trailing_fill,
                             uint32_t channels);

// Silence the stop appends. `end_ns` is the stop time (0: `now_ns`); the
// elapsed time is floored at 0 before and after the paused time comes off;
// an unset start (0) gives nothing.
uint64_t stop_top_up(uint64_t end_ns, uint64_t now_ns, uint64_t start_time_ns, uint64_t total_paused_ns,
                     uint64_t samples_per_second, uint64_t written, const FillLimits& limits, uint32_t channels);

}  // namespace tavlet::audio
