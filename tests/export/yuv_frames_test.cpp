// The export's pipes carry yuv420p and the program converts with libyuv. The
// frames it composes must look like the frames composed from FFmpeg's own BGRA
// conversion, which the pipes carried before, and the frames it hands back
// must be what FFmpeg makes of the same BGRA picture.
#include "compositor/yuv_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "compositor/compositor.h"
#include "compositor/motion_clock.h"
#include "export/export_pipeline.h"
#include "platform/child_process.h"

namespace tavlet::exporter {
using namespace compositor;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

Bytes run_ffmpeg(std::vector<std::string> args) {
  platform::SpawnOptions o{.program = "ffmpeg", .args = std::move(args),
                           .stdout_mode = platform::StdioMode::Pipe,
                           .stderr_mode = platform::StdioMode::Pipe};
  auto r = platform::run_to_completion(o, 120s);
  EXPECT_TRUE(r && r->status.success()) << (r ? r->stderr_text : r.error());
  if (!r) return {};
  return Bytes(r->stdout_text.begin(), r->stdout_text.end());
}

// Largest difference of any colour channel (alpha left out).
int max_channel_difference(const Bytes& a, const Bytes& b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (i % 4 == 3) continue;
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  }
  return worst;
}

int max_difference(const uint8_t* a, const uint8_t* b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

double mean_difference(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return n ? sum / double(n) : 0;
}

class YuvFramesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / fmt::format("tavlet_yuv_{}", ::getpid());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // One second of a moving test picture, coloured with saturation `s`.
  fs::path clip(double saturation) {
    const fs::path file = dir / fmt::format("clip_{}.mp4", saturation);
    run_ffmpeg({"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=1", "-vf",
                fmt::format("hue=s={}", saturation), "-c:v", "libx264", "-preset", "ultrafast",
                "-pix_fmt", "yuv420p", file.string()});
    return file;
  }

  fs::path dir;
};

// The decoder's real arguments, then the tenth frame of its output.
Bytes decoded_frame(const fs::path& video, FrameSize size, const char* pixel_format) {
  auto args = build_decoder_args(video.string(), 0, 1000, std::nullopt, 30, size);
  *std::find(args.begin(), args.end(), "yuv420p") = pixel_format;
  Bytes all = run_ffmpeg(args);
  const size_t frame = std::string_view(pixel_format) == "bgra" ? size_t{size.width} * size.height * 4
                                                                : yuv420_frame_bytes(size);
  if (all.size() < 10 * frame) return {};
  return Bytes(all.begin() + 9 * frame, all.begin() + 10 * frame);
}

Compositor styled(FrameSize size) {
  CompositorSettings s = default_compositor_settings();
  s.keyframes = {{0, 1000, 1.7, true, 0.4, 0.6}};
  MotionEvent move, click;
  move.positioned = click.positioned = true;
  move.x = move.y = 0.3;
  click.t = 300;
  click.x = click.y = 0.5;
  click.click = MotionEvent::Click::Press;
  s.events = {move, click};
  return make_compositor(size.width, size.height, size.width, size.height, std::move(s));
}

// The frame 300 ms into the output: zoomed, a cursor, a click effect.
const ClockFrame& frame_at_300ms(const Compositor& c) {
  static std::optional<MotionClock> clock;
  clock.emplace(motion_scene(c, 1e12), 0, std::vector<SourceCut>{});
  return clock->at(300);
}

// Greys (what a screen mostly shows) come out of both conversions within one
// level. On saturated colours FFmpeg's fast conversion, which the decoder used
// without flags, is itself up to three levels off the exact BT.601 value
// (libyuv: two), so there the two paths may differ by three.
TEST_F(YuvFramesTest, ComposedFrameMatchesTheOneComposedFromFfmpegsBgra) {
  struct Case { double saturation; int tolerance; };
  const FrameSize size{320, 240};
  const Compositor c = styled(size);
  for (const Case& k : {Case{0.0, 1}, Case{1.0, 3}}) {
    SCOPED_TRACE(fmt::format("saturation {}", k.saturation));
    const fs::path video = clip(k.saturation);
    const Bytes ffmpeg_bgra = decoded_frame(video, size, "bgra");
    const Bytes yuv = decoded_frame(video, size, "yuv420p");
    ASSERT_FALSE(ffmpeg_bgra.empty());
    ASSERT_FALSE(yuv.empty());
    Bytes ours(ffmpeg_bgra.size());
    yuv420_to_bgra(yuv, size, ours);

    Bytes from_ffmpeg(ffmpeg_bgra.size()), from_yuv(ffmpeg_bgra.size());
    const ClockFrame& motion = frame_at_300ms(c);
    compose_frame(c, {&motion, {}}, ffmpeg_bgra, from_ffmpeg);
    compose_frame(c, {&motion, {}}, ours, from_yuv);
    EXPECT_LE(max_channel_difference(from_ffmpeg, from_yuv), k.tolerance);
  }
}

// What the encoder now reads against what it made itself of the BGRA frame.
TEST_F(YuvFramesTest, YuvOfAComposedFrameMatchesFfmpegsConversion) {
  const FrameSize size{320, 240};
  const Bytes yuv_in = decoded_frame(clip(0.5), size, "yuv420p");
  ASSERT_FALSE(yuv_in.empty());
  Bytes source(size_t{size.width} * size.height * 4), composed(source.size());
  yuv420_to_bgra(yuv_in, size, source);
  const Compositor c = styled(size);
  compose_frame(c, {&frame_at_300ms(c), {}}, source, composed);
  const fs::path picture = dir / "composed.bgra";
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(composed.data()),
                                                 std::streamsize(composed.size()));

  Bytes ours(yuv420_frame_bytes(size));
  bgra_to_yuv420(composed, size, ours);
  const Bytes theirs = run_ffmpeg({"-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "320x240", "-i",
                                   picture.string(), "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
  ASSERT_EQ(theirs.size(), ours.size());
  const size_t luma = size_t{size.width} * size.height;
  EXPECT_LE(max_difference(ours.data(), theirs.data(), luma), 1);
  // Chroma: libyuv averages each 2 x 2 block where FFmpeg filters wider, so
  // samples at sharp colour edges differ; the mean stays below a level.
  EXPECT_LT(mean_difference(ours.data() + luma, theirs.data() + luma, ours.size() - luma), 1.0);
}

// FFmpeg's frames, through BGRA and back, come out nearly as they went in: the plane
// layout agrees with FFmpeg's, odd sides included (chroma planes of
// ceil(w/2) x ceil(h/2)).
TEST_F(YuvFramesTest, FfmpegsFramesSurviveTheRoundTrip) {
  const fs::path video = clip(0.5);
  for (const FrameSize size : {FrameSize{320, 240}, FrameSize{37, 21}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    const Bytes yuv_in = decoded_frame(video, size, "yuv420p");
    ASSERT_FALSE(yuv_in.empty());
    Bytes bgra(size_t{size.width} * size.height * 4), yuv_out(yuv_in.size());
    yuv420_to_bgra(yuv_in, size, bgra);
    bgra_to_yuv420(bgra, size, yuv_out);
    // Samples outside the RGB range are clipped on the way, so single values
    // move; planes out of place would move nearly every one.
    const size_t luma = size_t{size.width} * size.height;
    EXPECT_LT(mean_difference(yuv_in.data(), yuv_out.data(), luma), 1.0);
    EXPECT_LT(mean_difference(yuv_in.data() + luma, yuv_out.data() + luma, yuv_in.size() - luma), 1.0);
  }
}

TEST(YuvFrames, FrameBytesAndShortBuffers) {
  EXPECT_EQ(yuv420_frame_bytes({1920, 1080}), 1920u * 1080 * 3 / 2);
  EXPECT_EQ(yuv420_frame_bytes({37, 21}), 37u * 21 + 2 * 19 * 11);
  // A buffer one byte short is left alone.
  Bytes yuv(yuv420_frame_bytes({4, 2}) - 1, 128), bgra(4 * 2 * 4, 7);
  yuv420_to_bgra(yuv, {4, 2}, bgra);
  EXPECT_EQ(bgra, Bytes(32, 7));
}

}  // namespace
}  // namespace tavlet::exporter
