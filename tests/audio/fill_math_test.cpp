/*
 * Checks the sample arithmetic behind a recorded track's length, counted in samples (frames times
 * channels). It covers the per-kind fill limits, rounding to whole frames, turning clock time into
 * samples, the silence a pass adds, where a captured buffer lands against what is written, and the
 * top-up at stop.
 */
#include "audio/fill_math.h"

#include <gtest/gtest.h>

namespace tavlet::audio {
namespace {

constexpr uint64_t kStereo48k = 96'000;  // samples per second of a 48 kHz stereo track

TEST(FillLimits, FollowTheTrackKind) {
  struct Case {
    TrackKind kind;
    uint64_t s;
    FillLimits want;
  };
  // At 96,000 samples a second, the microphone's threshold is 100 ms and system audio's is 50 ms;
  // both pass caps are 500 ms and both stop caps are 100 ms.
  const Case cases[] = {
      {TrackKind::Microphone, kStereo48k, {9'600, 48'000, 9'600}},
      {TrackKind::SystemAudio, kStereo48k, {4'800, 48'000, 9'600}},
      {TrackKind::Microphone, 5, {1, 2, 0}},  // thresholds never reach 0
      {TrackKind::SystemAudio, 19, {1, 9, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "S=" << c.s << " kind=" << static_cast<int>(c.kind));
    const FillLimits got = fill_limits(c.kind, c.s);
    EXPECT_EQ(got.pass_threshold, c.want.pass_threshold);
    EXPECT_EQ(got.pass_cap, c.want.pass_cap);
    EXPECT_EQ(got.stop_cap, c.want.stop_cap);
  }
}

TEST(FillMath, WholeFramesAndClock) {
  EXPECT_EQ(whole_frames(9'601, 2), 9'600u);
  EXPECT_EQ(whole_frames(9'601, 1), 9'601u);
  // With 0 channels the count comes back unchanged.
  EXPECT_EQ(whole_frames(9'601, 0), 9'601u);
  EXPECT_EQ(whole_frames(17, 6), 12u);
  // 128-bit product: ten years of 8-channel 192 kHz audio does not overflow.
  const uint64_t ten_years_ns = 315'360'000'000'000'000ull;
  EXPECT_EQ(samples_for_ns(ten_years_ns, 1'536'000), 484'392'960'000'000ull);
  EXPECT_EQ(samples_for_ns(1'500'000'000, kStereo48k), 144'000u);
  EXPECT_EQ(samples_for_ns(10'416, kStereo48k), 0u);  // 0.99 sample rounds down

  EXPECT_FALSE(recorded_ns(5'000, 0, 0).valid);      // start unset
  EXPECT_FALSE(recorded_ns(5'000, 4'000, 1'000).valid);  // now == start + paused
  // The result is valid only past start plus paused time, and ns is the remainder: 5,001 - 4,000 -
  // 1,000 = 1.
  const Elapsed e = recorded_ns(5'001, 4'000, 1'000);
  EXPECT_TRUE(e.valid);
  EXPECT_EQ(e.ns, 1u);
}

TEST(FillMath, PassFillsOnlyAboveTheThreshold) {
  const FillLimits mic = fill_limits(TrackKind::Microphone, kStereo48k);
  const FillLimits sys = fill_limits(TrackKind::SystemAudio, kStereo48k);
  struct Case {
    const char* what;
    const FillLimits& limits;
    uint64_t expected, written, want;
  };
  // The shortfall is expected minus written. It fills only when above the threshold, and is then
  // cut to whole frames and capped, so 9,601 becomes 9,600.
  const Case cases[] = {
      {"mic shortfall equal to the threshold", mic, 19'600, 10'000, 0},
      {"mic shortfall one above the threshold, odd", mic, 19'601, 10'000, 9'600},
      {"mic shortfall two above", mic, 19'602, 10'000, 9'602},
      {"system shortfall 4,800 appends nothing", sys, 14'800, 10'000, 0},
      {"system shortfall 4,802", sys, 14'802, 10'000, 4'802},
      {"a long shortfall is capped at 500 ms", sys, 1'000'000, 0, 48'000},
      {"ahead of the clock", mic, 10, 1'000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pass_fill(c.expected, c.written, c.limits, 2), c.want);
  }
}

TEST(FillMath, EachBufferGoesWhereItsCaptureInstantSays) {
  struct Case {
    const char* what;
    uint64_t expected, buffer, written, trailing;
    BufferPlacement want;
  };
  // Expected marks the end of the buffer, so the buffer starts at expected minus its length. For
  // example, 60,960 - 960 = 60,000 lies 50,000 past the written 10,000, which gives a 50,000 gap.
  // Any part before sample 0 or under written audio is dropped.
  const Case cases[] = {
      {"follows on", 10'960, 960, 10'000, 0, {}},
      {"a gap before it is filled, however long", 60'960, 960, 10'000, 0, {50'000, 0, 0}},
      {"odd gap becomes whole frames", 11'961, 960, 10'000, 0, {1'000, 0, 0}},
      {"first buffer reaches back before the start", 400, 960, 0, 0, {0, 0, 560}},
      {"odd part before the start: whole frames", 401, 960, 0, 0, {0, 0, 558}},
      {"captured entirely before what is written", 9'000, 960, 10'000, 0, {0, 0, 960}},
      {"overlapping written audio by 460", 10'500, 960, 10'000, 0, {0, 0, 460}},
      {"odd overlap rounds the drop up", 10'501, 960, 10'000, 0, {0, 0, 460}},
      // A pass covered 0.5 s with silence before the buffer came: it goes back
      // to its own place, not to the end of that silence.
      {"late buffer under trailing silence", 10'960, 960, 58'000, 48'000, {0, 48'000, 0}},
      {"late buffer reaching under audio before the silence", 10'960, 960, 58'000, 47'800, {0, 47'800, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Retract removes trailing silence back to the buffer's start, but never more than the
    // trailing amount. A buffer starting at 10,000 under 58,000 written with 48,000 trailing
    // retracts all 48,000. With 47,800 trailing, audio ends at 10,200, so the buffer's first 200
    // samples are dropped.
    const BufferPlacement got = place_buffer(c.expected, c.buffer, c.written, c.trailing, 2);
    EXPECT_EQ(got.gap, c.want.gap);
    EXPECT_EQ(got.retract, c.want.retract);
    EXPECT_EQ(got.drop, c.want.drop);
  }
}

TEST(FillMath, StopTopsUpFromTheStopTime) {
  const FillLimits limits = fill_limits(TrackKind::SystemAudio, kStereo48k);
  const uint64_t start = 1'000'000'000;
  struct Case {
    const char* what;
    uint64_t stop, now, paused, written, want;
  };
  // The samples due come from stop minus start minus paused time, floored at 0. The shortfall is
  // cut to whole frames and capped by the stop cap, so 192,000 - 185,001 = 6,999 becomes 6,998.
  const Case cases[] = {
      // 2 s recorded = 192,000 samples due.
      {"short by less than 100 ms: exactly to the stop", start + 2'000'000'000, 0, 0, 185'001, 6'998},
      {"short by more: only 100 ms", start + 2'000'000'000, 0, 0, 100'000, 9'600},
      {"stop time unset: the current time counts", 0, start + 1'000'000'000, 0, 90'000, 6'000},
      {"paused time is left out", start + 3'000'000'000, 0, 1'000'000'000, 190'000, 2'000},
      {"pause longer than the recording floors at 0", start + 1'000, 0, 5'000, 0, 0},
      {"stop before the start floors at 0", start - 1, 0, 0, 0, 0},
      {"complete track", start + 2'000'000'000, 0, 0, 192'000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stop_top_up(c.stop, c.now, start, c.paused, kStereo48k, c.written, limits, 2), c.want);
  }
  // A start of 0 leaves nothing to top up.
  EXPECT_EQ(stop_top_up(start, 0, 0, 0, kStereo48k, 0, limits, 2), 0u) << "never started";
}

}  // namespace
}  // namespace tavlet::audio
