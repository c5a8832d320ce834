// The export's yuv420p composer works in the planes: the still layer copied,
// the recording sampled per plane, the card's edge and the overlays (cursor,
// click effect, webcam tile, keystroke pill) blended per plane, in bands.
// Its frames must be those of the whole-frame path (yuv420_to_bgra,
// compose_frame, bgra_to_yuv420) within rounding, and a chroma block that the
// card's edge or an overlay's edge crosses.
#include "compositor/yuv_compose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compositor/compositor.h"
#include "compositor/yuv_frames.h"
#include "card_look.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes random_bytes(size_t n, std::mt19937& rng) {
  Bytes b(n);
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

// A yuv420p picture of soft colour stripes that drift with `phase`, made
// from BGRA as a recording of a screen is: neighbours differ by a few levels
// and every colour converts back without clipping, so the two ways of
// placing a chroma sample agree within rounding.
Bytes soft_frame(FrameSize size, double phase) {
  Bytes bgra(size_t{size.width} * size.height * 4);
  for (uint32_t r = 0; r < size.height; ++r)
    for (uint32_t x = 0; x < size.width; ++x) {
      uint8_t* p = &bgra[(size_t{r} * size.width + x) * 4];
      p[0] = uint8_t(128 + 100 * std::sin(x / 19.0 + r / 23.0 + phase));
      p[1] = uint8_t(128 + 100 * std::sin(x / 15.0 - r / 11.0 + phase));
      p[2] = uint8_t(128 + 100 * std::cos(x / 13.0 + r / 17.0 - phase));
      p[3] = 255;
    }
  Bytes b(yuv420_frame_bytes(size));
  bgra_to_yuv420(bgra, size, b);
  return b;
}

// How far two planes lie apart: the share of samples more than `levels`
// apart, and the mean distance.
struct Apart {
  double share_beyond = 0;
  double mean = 0;
};

Apart apart(const uint8_t* a, const uint8_t* b, size_t n, int levels) {
  size_t beyond = 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = std::abs(int(a[i]) - int(b[i]));
    beyond += d > levels;
    sum += d;
  }
  return {double(beyond) / double(n), sum / double(n)};
}

// Luma within rounding almost everywhere: the samples beyond it lie along
// the card's edge and the overlays' soft edges. Chroma within a few levels:
// the composer samples the recording's chroma plane bilinearly where the
// whole-frame path repeats each chroma sample over its 2 x 2 block first.
void expect_close(const Bytes& got, const Bytes& want, FrameSize size) {
  ASSERT_EQ(got.size(), want.size());
  const size_t luma = size_t{size.width} * size.height;
  const Apart y = apart(got.data(), want.data(), luma, 2);
  const Apart uv = apart(got.data() + luma, want.data() + luma, got.size() - luma, 5);
  EXPECT_LT(y.share_beyond, 0.001);
  EXPECT_LT(y.mean, 0.35);
  EXPECT_LT(uv.share_beyond, 0.006);
  EXPECT_LT(uv.mean, 1.2);
}

Bytes whole_frame_path(const Compositor& c, const FrameState& state, const Bytes& source_yuv) {
  const FrameSize source{c.source_width, c.source_height}, work{c.width, c.height};
  Bytes source_bgra(size_t{source.width} * source.height * 4), composed(size_t{work.width} * work.height * 4);
  yuv420_to_bgra(source_yuv, source, source_bgra);
  compose_frame(c, state, source_bgra, composed);
  Bytes out(yuv420_frame_bytes(work));
  bgra_to_yuv420(composed, work, out);
  return out;
}

struct Look {
  std::string name;
  double padding = 48, radius = 24, shadow = 40;
  bool taskbar = false;
  std::string cursor = "mac";
  std::string aspect = "16:9";
};

struct Size {
  uint32_t sw, sh, w, h;
};

// Frames in one composer one after another, each with a new source, while
// the zoom wanders over the recording (left edge, centre, a corner).
TEST(YuvFrameComposer, MatchesTheWholeFramePathFrameByFrame) {
  const Look looks[] = {{"card"},
                        {"no padding", 0, 0, 0},
                        {"taskbar, big corners", 30, 90, 12, true},
                        {"no shadow, glow cursor", 20, 8, 0, false, "glow"},
                        {"windows cursor, upright frame", 64, 24, 40, false, "windows", "9:16"}};
  const Size sizes[] = {{320, 180, 320, 180}, {333, 187, 251, 141}, {200, 300, 256, 144}};
  std::mt19937 rng(5);
  for (const Size& size : sizes) {
    for (const Look& look : looks) {
      SCOPED_TRACE(fmt::format("{}x{} -> {}x{}, {}", size.sw, size.sh, size.w, size.h, look.name));
      CompositorSettings s = card_look(look.padding, look.radius, look.shadow, look.taskbar);
      s.cursor_style = look.cursor;
      s.cursor_size = 300;
      s.aspect_ratio = look.aspect;
      s.keyframes = {{1000, 1000, 2.5, true, 0.0, 0.5}, {3000, 1000, 1.6, true, 0.5, 0.5}, {5000, 1000, 3.0, true, 1, 1}};
      s.events = wandering_cursor(9000);
      s.events.push_back(keys_at(6950, "Ctrl + S"));
      s.click_effect_size = 160;
      s.click_effect_duration_ms = 900;
      auto c = std::make_shared<const Compositor>(make_compositor(size.sw, size.sh, size.w, size.h, s));
      MotionClock clock = clock_for(*c);
      YuvFrameComposer composer(c);
      const Bytes webcam = random_bytes(size_t{40} * 30 * 4, rng);
      Bytes out(yuv420_frame_bytes({size.w, size.h}));
      for (double u : {500.0, 1600.0, 3500.0, 5500.0, 7500.0, 8200.0}) {
        const FrameState state{&clock.at(u), {webcam.data(), 40, 30}};
        const Bytes source = soft_frame({size.sw, size.sh}, u / 300);
        SCOPED_TRACE(fmt::format("at {} ms", u));
        // Every sample is written, whatever the buffer held.
        std::fill(out.begin(), out.end(), uint8_t(0));
        composer.compose(state, source, out);
        Bytes again(out.size(), 255);
        composer.compose(state, source, again);
        ASSERT_EQ(out, again);
        expect_close(out, whole_frame_path(*c, state, source), {size.w, size.h});
      }
    }
  }
}

// The composer keeps an overlay's sprite while what draws it stays the same
// (the pill's text, the cursor's place and scale, the webcam tile's place):
// frame after frame at the preview's rate, through a resting cursor that then
// moves and clicks, a pill whose text changes while it shows, and a webcam
// picture new in every frame (a floating tile bobs, a flat one stays), each
// frame must still be the whole-frame path's.
TEST(YuvFrameComposer, KeptOverlaysFollowEveryChange) {
  std::mt19937 rng(11);
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating tile" : "flat tile");
    CompositorSettings s = card_look(24, 12, 30, false);
    s.cursor_size = 300;
    s.webcam_float3d = floating;
    s.events = {move_at(0, 0.3, 0.4),       keys_at(300, "Ctrl + S"),       keys_at(900, "Alt + Tab"),
                move_at(1000, 0.7, 0.6),    click_at(1200, 0.7, 0.6),       move_at(1400, 0.69, 0.61),
                keys_at(1500, "Ctrl + S")};
    auto c = std::make_shared<const Compositor>(make_compositor(320, 180, 320, 180, s));
    MotionClock clock = clock_for(*c);
    YuvFrameComposer composer(c);
    const Bytes source = soft_frame({320, 180}, 0);
    Bytes out(source.size());
    for (int f = 0; f * 1000.0 / 60 <= 2400; ++f) {
      const Bytes webcam = random_bytes(size_t{40} * 30 * 4, rng);
      const FrameState state{&clock.at(f * 1000.0 / 60), {webcam.data(), 40, 30}};
      composer.compose(state, source, out);
      SCOPED_TRACE(fmt::format("frame {}", f));
      expect_close(out, whole_frame_path(*c, state, source), {320, 180});
    }
  }
}

// compose_frame copies the still layer only where the card leaves it, so
// whatever the output held before must never show.
TEST(ComposeFrame, OverwritesEveryPixelWhateverTheOutputHeld) {
  std::mt19937 rng(9);
  for (double padding : {0.0, 48.0}) {
    CompositorSettings s = card_look(padding, 24, 30, false);
    s.keyframes = {{0, 10000, 1.8, true, 0.3, 0.6}};
    const Compositor c = make_compositor(160, 90, 150, 100, s);
    MotionClock clock = clock_for(c);
    const Bytes source = random_bytes(size_t{160} * 90 * 4, rng);
    for (double u : {0.0, 700.0, 25000.0}) {
      const FrameState state{&clock.at(u), {}};
      Bytes clean(size_t{150} * 100 * 4, 0), dirty = random_bytes(clean.size(), rng);
      compose_frame(c, state, source, clean);
      compose_frame(c, state, source, dirty);
      ASSERT_EQ(clean, dirty) << "padding " << padding << ", at " << u << " ms";
    }
  }
}

TEST(YuvFrameComposer, ShortBuffersAreLeftAlone) {
  auto c = std::make_shared<const Compositor>(make_compositor(64, 36, 64, 36, card_look(8, 4, 0, false)));
  YuvFrameComposer composer(c);
  const Bytes source(yuv420_frame_bytes({64, 36}), 90);
  Bytes out(yuv420_frame_bytes({64, 36}), 7);
  composer.compose({}, std::span(source).first(source.size() - 1), out);
  EXPECT_EQ(out, Bytes(out.size(), 7));
  Bytes short_out(out.size() - 1, 7);
  composer.compose({}, source, short_out);
  EXPECT_EQ(short_out, Bytes(short_out.size(), 7));
}

}  // namespace
}  // namespace tavlet::compositor
