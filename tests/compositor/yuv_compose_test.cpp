// The export's yuv420p composer converts only the source rows and columns the
// card samples, composes in bands that each draw their share of the click
// effects and the cursor, and copies the background only where the card
// leaves it. Its frames must be byte for byte those of the whole-frame path:
// yuv420_to_bgra, compose_frame, bgra_to_yuv420.
#include "compositor/yuv_compose.h"

#include <gtest/gtest.h>

#include <cmath>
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

Bytes whole_frame_path(const Compositor& c, double t, const Bytes& source_yuv) {
  const FrameSize source{c.source_width, c.source_height}, work{c.width, c.height};
  Bytes source_bgra(size_t{source.width} * source.height * 4), composed(size_t{work.width} * work.height * 4);
  yuv420_to_bgra(source_yuv, source, source_bgra);
  compose_frame(c, t, source_bgra, composed);
  Bytes out(yuv420_frame_bytes(work));
  bgra_to_yuv420(composed, work, out);
  return out;
}

struct Look {
  std::string name;
  uint32_t padding = 48, radius = 24, shadow = 40;
  bool taskbar = false;
  std::string cursor = "mac";
};

struct Size {
  uint32_t sw, sh, w, h;
};

// Frames in one composer one after another, each with a new source: the
// zoom wanders over the recording (left edge, centre, a corner, shrunk below
// the fit), so rows and columns converted for one frame and not for the next
// hold stale pixels that must never show.
TEST(YuvFrameComposer, MatchesTheWholeFramePathFrameByFrame) {
  const Look looks[] = {{"card"},
                        {"no card", 0, 0, 0},
                        {"taskbar, big corners", 30, 90, 12, true},
                        {"no shadow, glow cursor", 20, 8, 0, false, "glow"},
                        {"windows cursor", 64, 24, 40, false, "windows"}};
  const Size sizes[] = {{320, 180, 320, 180}, {333, 187, 250, 141}, {200, 300, 256, 144}};
  std::mt19937 rng(5);
  for (const Size& size : sizes) {
    for (const Look& look : looks) {
      SCOPED_TRACE(fmt::format("{}x{} -> {}x{}, {}", size.sw, size.sh, size.w, size.h, look.name));
      CompositorSettings s = card_look(look.padding, look.radius, look.shadow, look.taskbar);
      s.cursor_style = look.cursor;
      s.cursor_size = 300;
      // Zoom keyframes: in at the left edge, at the centre, in a corner, then shrunk.
      s.zoom_keyframes = {{1000, 2000, 0.0f, 0.5f, 2.5f}, {3000, 4000, 0.5f, 0.5f, 1.6f},
                          {5000, 6000, 1.0f, 1.0f, 3.0f}, {7000, 8000, 0.5f, 0.5f, 0.6f}};
      // The cursor crosses the frame; big clicks span many bands.
      for (int i = 0; i <= 90; ++i)
        s.mouse_samples.push_back({i * 100.0, 0.05f + 0.009f * float(i), 0.5f + 0.4f * std::sin(float(i)),
                                   i % 9 == 4, {}});
      s.click_effect.size = 160;
      s.click_effect.duration_ms = 900;
      auto c = std::make_shared<const Compositor>(make_compositor(size.sw, size.sh, size.w, size.h, s));
      YuvFrameComposer composer(c);
      Bytes out(yuv420_frame_bytes({size.w, size.h}));
      for (double t : {500.0, 1600.0, 3500.0, 5500.0, 7500.0, 8200.0}) {
        const Bytes source = random_bytes(yuv420_frame_bytes({size.sw, size.sh}), rng);
        composer.compose(t, source, out);
        ASSERT_EQ(out, whole_frame_path(*c, t, source)) << "t=" << t;
      }
    }
  }
}

// compose_frame copies the background only where the card leaves it, so
// whatever the output held before must never show.
TEST(ComposeFrame, OverwritesEveryPixelWhateverTheOutputHeld) {
  std::mt19937 rng(9);
  for (uint32_t padding : {0u, 48u}) {
    CompositorSettings s;
    s.padding = padding;
    s.zoom_keyframes = {{0, 10000, 0.3f, 0.6f, 1.8f}, {20000, 30000, 0.5f, 0.5f, 0.5f}};
    const Compositor c = make_compositor(160, 90, 150, 100, s);
    const Bytes source = random_bytes(size_t{160} * 90 * 4, rng);
    for (double t : {0.0, 700.0, 25000.0}) {
      Bytes clean(size_t{150} * 100 * 4, 0), dirty = random_bytes(clean.size(), rng);
      compose_frame(c, t, source, clean);
      compose_frame(c, t, source, dirty);
      ASSERT_EQ(clean, dirty) << "padding " << padding << ", t=" << t;
    }
  }
}

TEST(YuvFrameComposer, ShortBuffersAreLeftAlone) {
  auto c = std::make_shared<const Compositor>(make_compositor(64, 36, 64, 36, CompositorSettings{}));
  YuvFrameComposer composer(c);
  const Bytes source(yuv420_frame_bytes({64, 36}), 90);
  Bytes out(yuv420_frame_bytes({64, 36}), 7);
  composer.compose(0, std::span(source).first(source.size() - 1), out);
  EXPECT_EQ(out, Bytes(out.size(), 7));
  Bytes short_out(out.size() - 1, 7);
  composer.compose(0, source, short_out);
  EXPECT_EQ(short_out, Bytes(short_out.size(), 7));
}

}  // namespace
}  // namespace tavlet::compositor
