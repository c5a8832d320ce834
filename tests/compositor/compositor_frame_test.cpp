// The composed frame is the preview's: the recording fitted into the card
// with its proportions kept, the camera zooming about its centre, the frame's
// part of the canvas for each aspect ratio, the overlays only where the
// preview draws them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <tbb/task_arena.h>

#include "compositor/compositor.h"
#include "compositor/frame_layout.h"
#include "compositor/yuv_compose.h"
#include "compositor/yuv_frames.h"
#include "card_look.h"

namespace tavlet::compositor {
namespace {

using Bytes = std::vector<uint8_t>;
using Bgra = std::array<uint8_t, 4>;

constexpr Bgra kGrey{128, 128, 128, 255};
constexpr Bgra kCard{0x2A, 0x17, 0x0F, 0xFF};  // #0f172a
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};

// A grey card look without shadows on a grey background.
CompositorSettings grey(double padding, double radius = 0) {
  CompositorSettings s = card_look(padding, radius, 0, false);
  s.bg_type = "solid";
  s.solid_color = "#808080";
  return s;
}

// Red everywhere, blue in the given source rectangle.
Bytes picture(uint32_t w, uint32_t h, uint32_t bx0 = 0, uint32_t by0 = 0, uint32_t bx1 = 0, uint32_t by1 = 0) {
  Bytes src(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const Bgra& c = x >= bx0 && x < bx1 && y >= by0 && y < by1 ? kBlue : kRed;
      std::copy(c.begin(), c.end(), src.begin() + (size_t{y} * w + x) * 4);
    }
  return src;
}

Bytes compose(const Compositor& c, const FrameState& state, const Bytes& src) {
  Bytes out(size_t{c.width} * c.height * 4, 0x11);
  compose_frame(c, state, src, out);
  return out;
}

Bgra at(const Bytes& frame, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (size_t{y} * width + x) * 4;
  return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
}

int count_changed(const Bytes& a, const Bytes& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

TEST(FrameGeometry, TheRecordingKeepsItsProportionsInTheCard) {
  const struct {
    const char* name;
    std::string aspect;
    uint32_t sw, sh;
    bool taskbar;
    CanvasRect content, recording;
    uint32_t rows;
  } cases[] = {
      // In 16:9 the card takes the recording's shape within the padded area: no bars.
      {"16:9 screen", "16:9", 1920, 1080, false, {40 + (1840 - 16000.0 / 9) / 2, 40, 16000.0 / 9, 1000},
       {40 + (1840 - 16000.0 / 9) / 2, 40, 16000.0 / 9, 1000}, 1080},
      {"16:10 screen", "16:9", 1280, 800, false, {160, 40, 1600, 1000}, {160, 40, 1600, 1000}, 800},
      // 1920 x 1032 is wider than the padded area: fitted by width.
      {"taskbar cut", "16:9", 1920, 1080, true, {40, 45.5, 1840, 989}, {40, 45.5, 1840, 989}, 1032},
      // The narrow layouts keep their card; the recording is fitted inside it.
      {"upright frame", "9:16", 1920, 1080, false, {696.25, 40, 527.5, 1000},
       {696.25, 40 + (1000 - 1080 * 527.5 / 1920) / 2, 527.5, 1080 * 527.5 / 1920}, 1080},
      {"square frame", "1:1", 1080, 1920, false, {460, 40, 1000, 1000}, {460 + (1000 - 562.5) / 2, 40, 562.5, 1000}, 1920},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CompositorSettings s = grey(40);
    s.aspect_ratio = k.aspect;
    s.hide_taskbar = k.taskbar;
    s.taskbar_height = 48;
    const Compositor c = make_compositor(k.sw, k.sh, 192, 108, s);
    const FrameGeometry& g = c.geometry;
    for (const auto& [got, want] : {std::pair{g.content, k.content}, std::pair{g.recording, k.recording}}) {
      EXPECT_NEAR(got.x, want.x, 1e-9);
      EXPECT_NEAR(got.y, want.y, 1e-9);
      EXPECT_NEAR(got.width, want.width, 1e-9);
      EXPECT_NEAR(got.height, want.height, 1e-9);
    }
    EXPECT_EQ(g.visible_height, k.rows);
  }
}

TEST(FrameGeometry, AspectRatiosShapeTheExportedFrame) {
  const struct {
    const char* aspect;
    uint32_t w, h, want_w, want_h;
  } cases[] = {{"16:9", 1920, 1080, 1920, 1080}, {"9:16", 1920, 1080, 1080, 1920}, {"1:1", 1920, 1080, 1080, 1080},
               {"9:16", 3840, 2160, 2160, 3840}, {"1:1", 3840, 2160, 2160, 2160},   {"4:3", 1920, 1080, 1920, 1080}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.aspect);
    const FrameSizeFor f = frame_size_for(k.aspect, k.w, k.h);
    EXPECT_EQ(f.width, k.want_w);
    EXPECT_EQ(f.height, k.want_h);
  }
}

TEST(ComposeFrame, In16x9TheCardTakesTheRecordingsShape) {
  // 192 x 108 output: one output pixel per 10 canvas pixels. With padding 100
  // the padded area is (10, 10) 172 x 88; a 4:3 recording makes the card
  // 117.3 x 88 in its middle, (37.3, 10) to (154.7, 98), and fills it: no bars.
  const Compositor c = make_compositor(400, 300, 192, 108, grey(100));
  const Bytes frame = compose(c, {}, picture(400, 300));
  EXPECT_EQ(at(frame, 192, 5, 54), kGrey);
  EXPECT_EQ(at(frame, 192, 20, 54), kGrey);    // the padded area beside the card is background
  EXPECT_EQ(at(frame, 192, 40, 54), kRed);     // the recording reaches the card's left edge
  EXPECT_EQ(at(frame, 192, 152, 54), kRed);    // and its right edge
  EXPECT_EQ(at(frame, 192, 170, 54), kGrey);
  EXPECT_EQ(at(frame, 192, 96, 12), kRed);     // and its top
  EXPECT_EQ(at(frame, 192, 96, 4), kGrey);
}

TEST(ComposeFrame, ANarrowLayoutKeepsItsCardAndLetterboxesTheRecording) {
  // 9:16 at 108 x 192: 0.178 output pixels per canvas pixel. The card is the
  // padded area, (17.8, 17.8) to (90.2, 174.2); the 4:3 recording is fitted
  // by width, output rows 68.8 to 123.2, the card above and below it.
  CompositorSettings s = grey(100);
  s.aspect_ratio = "9:16";
  const Compositor c = make_compositor(400, 300, 108, 192, s);
  const Bytes frame = compose(c, {}, picture(400, 300));
  EXPECT_EQ(at(frame, 108, 8, 96), kGrey);
  EXPECT_EQ(at(frame, 108, 54, 30), kCard);
  EXPECT_EQ(at(frame, 108, 54, 96), kRed);
  EXPECT_EQ(at(frame, 108, 54, 160), kCard);
}

TEST(ComposeFrame, TheCameraZoomsAboutItsCentre) {
  // A 16:9 recording filling a card without padding; a blue block at source
  // (100..140, 60..84) of 400 x 225. The camera at zoom 2 about canvas point
  // (720, 405) shows canvas point q at (720, 405) + (q - (720, 405)) x 2.
  CompositorSettings s = grey(0);
  const Compositor c = make_compositor(400, 225, 192, 108, s);
  ClockFrame motion;
  motion.motion.zoom = 2;
  motion.motion.center_x = 720;
  motion.motion.center_y = 405;
  const Bytes frame = compose(c, {&motion, {}}, picture(400, 225, 100, 60, 140, 84));
  // Block corners on the canvas: x 480..672, y 288..403.2; shown at 240..624, 171..401.4; in output /10.
  EXPECT_EQ(at(frame, 192, 30, 25), kBlue);
  EXPECT_EQ(at(frame, 192, 55, 35), kBlue);
  EXPECT_EQ(at(frame, 192, 22, 25), kRed);
  EXPECT_EQ(at(frame, 192, 64, 25), kRed);
  EXPECT_EQ(at(frame, 192, 30, 15), kRed);
  EXPECT_EQ(at(frame, 192, 30, 42), kRed);
}

TEST(ComposeFrame, TaskbarRowsAreNeverShown) {
  // 300 of 1080 rows hidden: 25 of 90 source rows, the last 25 blue.
  CompositorSettings s = grey(0);
  s.hide_taskbar = true;
  s.taskbar_height = 300;
  const Compositor c = make_compositor(160, 90, 192, 108, s);
  const Bytes frame = compose(c, {}, picture(160, 90, 0, 65, 160, 90));
  for (uint32_t y = 0; y < 108; y += 4)
    for (uint32_t x = 40; x < 150; x += 10) EXPECT_NE(at(frame, 192, x, y), kBlue) << x << "," << y;
}

TEST(ComposeFrame, OverlaysAppearOnlyWhereThePreviewDrawsThem) {
  CompositorSettings s = grey(100);
  const Bytes src = picture(400, 300);
  const Bytes webcam = picture(40, 30, 0, 0, 40, 30);
  auto frame_with = [&](const CompositorSettings& look, bool with_webcam) {
    const Compositor c = make_compositor(400, 300, 192, 108, look);
    MotionClock clock = clock_for(c);
    return compose(c, {&clock.at(1000), with_webcam ? WebcamPicture{webcam.data(), 40, 30} : WebcamPicture{}}, src);
  };
  const Bytes plain = frame_with(s, false);
  // Without tracked input no cursor, no click, no pill is drawn.
  s.cursor_style = "mac";
  EXPECT_EQ(count_changed(frame_with(s, false), plain), 0);
  // With input: a cursor; a click effect after a press; a pill after a key combination.
  s.events = {move_at(0, 0.5, 0.5)};
  const Bytes cursor = frame_with(s, false);
  EXPECT_GT(count_changed(cursor, plain), 0);
  s.cursor_style = "none";
  EXPECT_EQ(count_changed(frame_with(s, false), plain), 0);
  // The effect of a click 100 ms ago shows whatever the cursor's style.
  s.events = {move_at(0, 0.5, 0.5), click_at(900, 0.5, 0.5)};
  EXPECT_GT(count_changed(frame_with(s, false), plain), 0);
  s.click_effect_enabled = false;
  EXPECT_EQ(count_changed(frame_with(s, false), plain), 0);
  s.events = {move_at(0, 0.5, 0.5), keys_at(500, "Ctrl + K")};
  EXPECT_GT(count_changed(frame_with(s, false), plain), 0);
  s.show_keystrokes = false;
  EXPECT_EQ(count_changed(frame_with(s, false), plain), 0);
  // The webcam tile needs a picture and the overlay switched on.
  EXPECT_GT(count_changed(frame_with(s, true), plain), 0);
  s.show_webcam = false;
  EXPECT_EQ(count_changed(frame_with(s, true), plain), 0);
}

TEST(ComposeFrame, ShortBuffersLeaveTheOutputUntouched) {
  const Compositor c = make_compositor(64, 36, 64, 36, card_look(240, 16, 16, false));
  Bytes src = picture(64, 36);
  Bytes out(size_t{64} * 36 * 4, 0x11);
  compose_frame(c, {}, std::span(src).first(src.size() - 1), out);
  EXPECT_EQ(out, Bytes(out.size(), 0x11));
  Bytes short_out(out.size() - 1, 0x11);
  compose_frame(c, {}, src, short_out);
  EXPECT_EQ(short_out, Bytes(short_out.size(), 0x11));
  Bytes long_out(out.size() + 8, 0x11);
  compose_frame(c, {}, src, long_out);
  EXPECT_EQ(Bytes(long_out.begin(), long_out.begin() + out.size()), compose(c, {}, src));
  EXPECT_EQ(Bytes(long_out.end() - 8, long_out.end()), Bytes(8, 0x11));

  const Compositor empty_source = make_compositor(64, 0, 64, 36, card_look(240, 16, 16, false));
  compose_frame(empty_source, {}, src, out);
  EXPECT_EQ(out, Bytes(out.size(), 0x11));
}

TEST(ComposeFrame, ExtremeSettingsAndInputAreDrawnWithoutFault) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Bytes src = picture(64, 36);
  for (double padding : {0.0, 4294967295.0, -50.0}) {
    CompositorSettings s = card_look(padding, 4294967295.0, 4294967295.0, true);
    s.cursor_size = 4294967295.0;
    s.taskbar_height = 4294967295.0;
    s.click_effect_size = 1e30;
    s.webcam_size = 1e9;
    s.keyframes = {{-inf, inf, inf, true, -inf, inf}, {0, 1e300, 1e-30, false, 0, 0}, {5, 0, -7, true, 0.5, 0.5}};
    s.events = {click_at(-inf, -inf, inf), click_at(0, 1e30, -1e30), keys_at(1, std::string(500, 'x')),
                click_at(1e300, inf, inf)};
    const auto c = std::make_shared<const Compositor>(make_compositor(64, 36, 64, 36, s));
    MotionClock clock = clock_for(*c);
    const Bytes webcam = picture(8, 8);
    // The export's composer, in the planes, as well.
    YuvFrameComposer composer(c);
    Bytes src_yuv(yuv420_frame_bytes({64, 36})), out_yuv(src_yuv.size());
    bgra_to_yuv420(src, {64, 36}, src_yuv);
    for (double u : {0.0, 5.0, 1000.0, 1e7}) {
      SCOPED_TRACE(u);
      const FrameState state{&clock.at(u), {webcam.data(), 8, 8}};
      EXPECT_EQ(compose(*c, state, src).size(), src.size());
      composer.compose(state, src_yuv, out_yuv);
    }
  }
}

TEST(ComposeFrame, OneThreadAndAllThreadsGiveTheSameBytes) {
  constexpr uint32_t sw = 640, sh = 360, w = 320, h = 180;
  Bytes src(size_t{sw} * sh * 4);
  std::mt19937 rng(7);
  for (auto& b : src) b = uint8_t(rng());
  CompositorSettings s = card_look(48, 24, 40, false);
  s.bg_type = "mesh";
  s.keyframes = {{500, 2000, 2.2, true, 0.3, 0.6}, {3000, 1000, 1.5, false, 0, 0}};
  s.events = wandering_cursor(5000);
  const Compositor c = make_compositor(sw, sh, w, h, s);
  MotionClock clock = clock_for(c);
  tbb::task_arena one_thread(1);
  for (double u : {0.0, 700.0, 1500.0, 2900.0, 3100.0, 4800.0}) {
    SCOPED_TRACE(u);
    const FrameState state{&clock.at(u), {}};
    Bytes single;
    one_thread.execute([&] { single = compose(c, state, src); });
    EXPECT_EQ(compose(c, state, src), single);
  }
}

}  // namespace
}  // namespace tavlet::compositor
