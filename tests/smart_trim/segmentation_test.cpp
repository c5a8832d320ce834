/*
 * Tests compute_trim_segments on made-up mono 48 kHz audio, with sine bursts where there is voice
 * and zeros elsewhere, sometimes with mouse samples, and compare the whole Keep/Cut/Accelerate
 * list with the expected one. mouse_active_between is checked on its own in a table. Under default
 * SmartTrimParams the expected values show 120 ms of padding kept on each side of a cut silence.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "smart_trim/segmentation.h"

namespace tavlet::smart_trim {
namespace {

using K = TrimSegmentKind;
constexpr uint32_t kRate = 48000;

// Mono 48 kHz audio: loud where `voice` says so, digital silence elsewhere.
std::vector<int16_t> audio(uint64_t total_ms, std::initializer_list<std::pair<uint64_t, uint64_t>> voice) {
  // Milliseconds become samples as total_ms * kRate / 1000, multiplying first so the result stays
  // exact: 3000 ms gives 144000 samples.
  std::vector<int16_t> samples(total_ms * kRate / 1000, 0);
  // Each voice span in milliseconds maps to sample indices by the same formula and is filled with
  // a sine of amplitude 10000 that advances 0.05 rad per sample.
  for (auto [from, to] : voice)
    for (uint64_t i = from * kRate / 1000; i < to * kRate / 1000; ++i)
      samples[i] = static_cast<int16_t>(10000 * std::sin(static_cast<double>(i) * 0.05));
  return samples;
}

// Aggregate order is kind, factor, start, end; only Accelerate cases pass a factor.
TrimSegment seg(K kind, uint64_t start, uint64_t end, float factor = 0) { return TrimSegment{kind, factor, start, end}; }

// The gap of 300 ms (1000–1300) stays inside Keep, but the gap of 2000 ms (1000–3000) is cut after
// 120 ms of padding on each side: 1000+120 = 1120 and 3000−120 = 2880.
TEST(Segmentation, SpeechAndSilenceTable) {
  struct Case {
    const char* name;
    uint64_t total_ms;
    std::vector<std::pair<uint64_t, uint64_t>> voice;
    std::vector<TrimSegment> expected;
  } cases[] = {
      {"short silence is absorbed", 2000, {{0, 1000}, {1300, 2000}}, {seg(K::Keep, 0, 2000)}},
      {"long silence is cut with padding", 4000, {{0, 1000}, {3000, 4000}},
       {seg(K::Keep, 0, 1120), seg(K::Cut, 1120, 2880), seg(K::Keep, 2880, 4000)}},
      {"all voice", 1000, {{0, 1000}}, {seg(K::Keep, 0, 1000)}},
      {"all silence", 1000, {}, {seg(K::Cut, 0, 1000)}},
      {"short leading silence becomes keep", 2000, {{200, 2000}}, {seg(K::Keep, 0, 2000)}},
      {"short trailing silence is absorbed", 2000, {{0, 1800}}, {seg(K::Keep, 0, 2000)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the audio the same way as audio(), from the runtime vector in the case.
    std::vector<int16_t> samples(c.total_ms * kRate / 1000, 0);
    for (auto [from, to] : c.voice)
      for (uint64_t i = from * kRate / 1000; i < to * kRate / 1000; ++i)
        samples[i] = static_cast<int16_t>(10000 * std::sin(static_cast<double>(i) * 0.05));
    // One channel and no mouse samples, so only loudness decides.
    EXPECT_EQ(compute_trim_segments(samples, kRate, 1, c.total_ms, {}, SmartTrimParams{}), c.expected);
  }
}

// Empty samples, or a rate of 49 Hz, both give one Cut over the whole stated 500 ms.
TEST(Segmentation, DegenerateInputIsOneCut) {
  const std::vector<int16_t> some(100, 1000);
  EXPECT_EQ(compute_trim_segments({}, kRate, 1, 500, {}, {}), std::vector{seg(K::Cut, 0, 500)});
  EXPECT_EQ(compute_trim_segments(some, 49, 1, 500, {}, {}), std::vector{seg(K::Cut, 0, 500)});
}

// Digital zeros stay a Cut even at a −120 dB threshold, and a level exactly at the threshold
// counts as voice.
TEST(Segmentation, LoudnessThresholdEdges) {
  SmartTrimParams params;
  params.silence_threshold_db = -120.0f;
  const std::vector<int16_t> zeros(48000, 0);
  EXPECT_EQ(compute_trim_segments(zeros, kRate, 1, 1000, {}, params), std::vector{seg(K::Cut, 0, 1000)});

  // A steady square wave of amplitude A has the level 20*log10(A/32768) exactly.
  const std::vector<int16_t> steady(48000, 3277);
  // 3277/32768 is about 0.1, so the threshold is about −20 dB.
  params.silence_threshold_db = static_cast<float>(20.0 * std::log10(3277.0 / 32768.0));
  EXPECT_EQ(compute_trim_segments(steady, kRate, 1, 1000, {}, params), std::vector{seg(K::Keep, 0, 1000)});
}

// Padding is zero, so the silence is exactly 1000–2000. The cursor moves 50 px every 50 ms (1000
// px/s), so by default that silence is accelerated with factor 4, and with
// cut_active_mouse_silence it is cut instead.
TEST(Segmentation, BusyMouseSilenceIsAcceleratedOrCut) {
  // The cursor crosses the screen for the whole second-long silence.
  std::vector<MouseActivitySample> mouse;
  // Fields are timestamp, x, y, pressed.
  for (uint64_t t = 0; t <= 3000; t += 50) mouse.push_back({t, static_cast<int32_t>(t), 0, false});
  const auto samples = audio(3000, {{0, 1000}, {2000, 3000}});
  SmartTrimParams params;
  params.padding_before_ms = params.padding_after_ms = 0;
  EXPECT_EQ(compute_trim_segments(samples, kRate, 1, 3000, mouse, params),
            (std::vector{seg(K::Keep, 0, 1000), seg(K::Accelerate, 1000, 2000, 4.0f), seg(K::Keep, 2000, 3000)}));
  params.cut_active_mouse_silence = true;
  EXPECT_EQ(compute_trim_segments(samples, kRate, 1, 3000, mouse, params),
            (std::vector{seg(K::Keep, 0, 1000), seg(K::Cut, 1000, 2000), seg(K::Keep, 2000, 3000)}));
}

// The mouse is idle only for 1000–1200 ms, and the expected result merges everything into one
// Accelerate over 0–3000 instead of leaving a 200 ms cut between two accelerated runs.
TEST(Segmentation, ShortIdleCutBetweenAcceleratesJoinsThem) {
  std::vector<MouseActivitySample> mouse;
  for (uint64_t t = 0; t <= 1000; t += 20) mouse.push_back({t, static_cast<int32_t>(t), 0, false});
  for (uint64_t t = 1200; t <= 3000; t += 20) mouse.push_back({t, static_cast<int32_t>(t), 0, false});
  const std::vector<int16_t> silence(3 * kRate, 0);
  EXPECT_EQ(compute_trim_segments(silence, kRate, 1, 3000, mouse, {}),
            std::vector{seg(K::Accelerate, 0, 3000, 4.0f)});
}

// The threshold is 80 px/s. fast moves 10 px in 100 ms (100 px/s), and slow moves 8 px in 100 ms
// (exactly 80, which is not above it). A press at the range's end counts, a button pressed before
// the range and released after it counts, and an empty range never counts.
TEST(MouseActivity, Table) {
  const std::vector<MouseActivitySample> press_at_end{{1000, 0, 0, true}};
  const std::vector<MouseActivitySample> press_before{{0, 0, 0, true}, {10000, 0, 0, false}};
  const std::vector<MouseActivitySample> fast{{0, 0, 0, false}, {100, 10, 0, false}};
  const std::vector<MouseActivitySample> slow{{0, 0, 0, false}, {100, 8, 0, false}};
  struct Case {
    const char* name;
    const std::vector<MouseActivitySample>* mouse;
    uint64_t start, end;
    bool active;
  } cases[] = {
      {"press at the range's end", &press_at_end, 500, 1000, true},
      {"last press before the range", &press_before, 5000, 6000, true},
      {"100 px/s is above 80", &fast, 0, 100, true},
      {"80 px/s is not above 80", &slow, 0, 100, false},
      {"empty range", &fast, 50, 50, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mouse_active_between(*c.mouse, c.start, c.end, 80.0f), c.active);
  }
}

// UINT64_MAX padding must not wrap around: the segments still start at 0 and end at 3000.
TEST(Segmentation, HugePaddingSaturates) {
  SmartTrimParams params;
  params.padding_before_ms = params.padding_after_ms = UINT64_MAX;
  const auto samples = audio(3000, {{1000, 1500}});
  const auto segments = compute_trim_segments(samples, kRate, 1, 3000, {}, params);
  ASSERT_FALSE(segments.empty());
  EXPECT_EQ(segments.front().start_ms, 0u);
  EXPECT_EQ(segments.back().end_ms, 3000u);
}

}  // namespace
}  // namespace tavlet::smart_trim
