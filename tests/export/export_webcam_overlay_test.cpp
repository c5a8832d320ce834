/*
 * Checks the webcam overlay. This covers where the camera tile is placed and sized, how the border
 * colour and width are read, and the RGBA images drawn for the mask, border, shadow and gloss. It
 * also checks the ffmpeg filter graph that composes the camera onto the base video. Building the
 * graph writes those images as PNG files into the session directory, which the graph then loads
 * with movie sources.
 */
#include "export/export_webcam_overlay.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavlet::exporter {
namespace {

namespace fs = std::filesystem;

TEST(WebcamOverlay, Placement) {
  struct Case { const char* name; uint32_t ow, oh; std::optional<uint32_t> size; std::optional<float> px, py;
                uint32_t want_size, want_x, want_y; };
  // The size defaults to 110 at 1080p and doubles at 4K. It is at least 48 and at most the output
  // height. Positions are clamped to [0, 1] within a 48 px margin, so 1.5 gives x = 1920 - 110 -
  // 48 = 1762 and -2 gives y = 48. An oversized tile leaves no vertical room and sits at y 0.
  const Case cases[] = {
      {"defaults", 1920, 1080, {}, {}, {}, 110, 1556, 791},
      {"4k doubles", 3840, 2160, {}, {}, {}, 220, 3113, 1582},
      {"tiny", 1920, 1080, 10, {}, {}, 48, 1611, 844},
      {"huge", 1920, 1080, 5000, {}, {}, 1080, 703, 0},
      {"clamped positions", 1920, 1080, {}, 1.5f, -2.0f, 110, 1762, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OfflineExportConfig cfg;
    cfg.webcam_size = c.size;
    cfg.webcam_position_x = c.px;
    cfg.webcam_position_y = c.py;
    auto p = place_webcam(cfg, c.ow, c.oh);
    EXPECT_EQ(p.size, c.want_size);
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.y, c.want_y);
  }
}

TEST(WebcamOverlay, BorderColourAndWidth) {
  // Leading '#' characters and spaces are stripped, then each pair of hex digits is read on its
  // own. A pair that is invalid or missing gives 255, so "#c00" reads 192 for red and 255 for the
  // rest.
  const std::pair<const char*, Rgb> cases[] = {
      {"#ff8800", {255, 136, 0}}, {"  ##00ff00 ", {0, 255, 0}}, {"#c00", {192, 255, 255}},
      {"zz00ff", {255, 0, 255}},  {"", {255, 255, 255}},
  };
  for (auto [text, want] : cases) EXPECT_EQ(parse_border_color(text), want) << text;
  OfflineExportConfig c;
  c.webcam_border_width = 0;
  // The border width is clamped to at least 1 and at most 32 pixels. When unset, it gives 8 at
  // scale 2.0.
  EXPECT_EQ(border_width_px(c, 1.0f), 1u);
  c.webcam_border_width = 100;
  EXPECT_EQ(border_width_px(c, 1.0f), 32u);
  c.webcam_border_width = {};
  EXPECT_EQ(border_width_px(c, 2.0f), 8u);
}

TEST(WebcamOverlay, ShapeImages) {
  // Pixel (i, j) of an image: R at offset 1 + j*(4*side+1) + 4*i.
  auto at = [](const std::vector<uint8_t>& img, uint32_t side, uint32_t i, uint32_t j, int ch) {
    return img[1 + j * (4 * side + 1) + 4 * i + ch];
  };
  const uint32_t s = 100;
  for (const char* shape : {"circle", "rounded", "squircle"}) {
    SCOPED_TRACE(shape);
    auto mask = mask_scanlines(shape, s);
    // Each row holds one leading byte plus 4 RGBA bytes per pixel, which is where the size s * (4s
    // + 1) comes from.
    ASSERT_EQ(mask.size(), s * (4 * s + 1));
    EXPECT_EQ(at(mask, s, 50, 50, 0), 255);  // inside
    EXPECT_EQ(at(mask, s, 0, 0, 0), 0);      // corner cut away
    EXPECT_EQ(at(mask, s, 0, 0, 3), 255);
    auto ring = border_scanlines(shape, s, 4, {1, 2, 3});
    EXPECT_EQ(at(ring, s, 50, 50, 3), 0);    // middle is clear
    EXPECT_EQ(at(ring, s, 50, 1, 3), 255);   // ring just inside the top edge
    EXPECT_EQ(at(ring, s, 50, 1, 0), 1);
  }
  EXPECT_EQ(at(border_scanlines("square", s, 4, {}), s, 50, 50, 3), 128);
  uint32_t pad = 0;
  auto shadow = shadow_scanlines("circle", s, &pad);
  // The shadow image adds 30 px on each side of a 100 px tile. Its centre alpha of 184 is 0.72 *
  // 255 = 183.6, rounded.
  EXPECT_EQ(pad, 30u);
  const uint32_t side = s + 2 * pad;
  EXPECT_EQ(at(shadow, side, side / 2, side / 2, 3), 184);  // 0.72 deep inside
  EXPECT_EQ(at(shadow, side, 0, 0, 3), 0);
  auto gloss = gloss_scanlines("squircle", s);
  // The gloss is lit near the top edge and fully clear by the lower part of the tile.
  EXPECT_GT(at(gloss, s, 50, 2, 3), 60);
  EXPECT_EQ(at(gloss, s, 50, 60, 3), 0);
  EXPECT_NEAR(erf_approx(0.5f), 0.5205f, 1e-3f);
  EXPECT_NEAR(erf_approx(-1.0f), -0.8427f, 1e-3f);
}

// Each test's session directory is a fresh temp directory, and graphs are built for a 1920x1080
// output.
class WebcamGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tavlet_cam_" + std::string(
        testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    cfg.session_dir = dir.string();
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string graph(bool upscale = false, std::string cut = "") {
    WebcamGraphInputs in;
    in.config = &cfg;
    in.output_width = 1920;
    in.output_height = 1080;
    in.needs_upscale = upscale;
    in.cut_filter = std::move(cut);
    return build_webcam_graph(in);
  }
  fs::path dir;
  OfflineExportConfig cfg;
};

TEST_F(WebcamGraphTest, Forms) {
  const std::string d = dir.string();
  cfg.webcam_shape = "Circle";  // case-sensitive: a plain square
  // With an upscale, the base is scaled with bicubic filtering. The cut filter text is inserted at
  // the head of the camera chain, before its scale.
  EXPECT_EQ(graph(true, "fps=30,X,"),
            "[0:v]scale=1920:1080:flags=bicubic[base_v];[1:v]fps=30,X,scale=110:110:"
            "force_original_aspect_ratio=increase,crop=110:110,format=rgba[cam_v];"
            "[base_v][cam_v]overlay=1556:791:eof_action=repeat[v_out]");
  EXPECT_FALSE(fs::exists(dir / "_webcam_mask.png"));

  cfg.webcam_shape = "circle";
  cfg.webcam_border_enabled = false;
  // Without an upscale, the base passes through null. A circle writes its mask image, which
  // becomes the tile's alpha through alphamerge.
  EXPECT_EQ(graph(),
            "[0:v]null[base_v];[1:v]scale=110:110:force_original_aspect_ratio=increase,crop=110:110,"
            "format=rgba[_cam_s];movie='" + d + "/_webcam_mask.png',format=gray[_cam_mk];"
            "[_cam_s][_cam_mk]alphamerge[cam_v];[base_v][cam_v]overlay=1556:791:eof_action=repeat[v_out]");
  EXPECT_TRUE(fs::exists(dir / "_webcam_mask.png"));

  // An unset border counts as enabled. The border image is laid on in a second overlay at the same
  // place as the tile.
  cfg.webcam_border_enabled = {};
  EXPECT_EQ(graph(),
            "[0:v]null[base_v];[1:v]scale=110:110:force_original_aspect_ratio=increase,crop=110:110,"
            "format=rgba[_cam_s];movie='" + d + "/_webcam_mask.png',format=gray[_cam_mk];movie='" + d +
            "/_webcam_border.png',format=rgba[_cam_bd];[_cam_s][_cam_mk]alphamerge[cam_v];"
            "[base_v][cam_v]overlay=1556:791:eof_action=repeat[base_with_cam];"
            "[base_with_cam][_cam_bd]overlay=1556:791:eof_action=repeat[v_out]");

  cfg.webcam_float_3d = true;
  // With floating on, the tile bobs around y 791 with an amplitude of 4.95 px and a 4 s period.
  // The shadow is overlaid first at 1523, 33 px left of the tile, and the tile, gloss and border
  // then share the moving y expression.
  const std::string m = "791+4.950*sin(2*PI*t/4)";
  EXPECT_EQ(graph(),
            "[0:v]null[base_v];[1:v]scale=110:110:force_original_aspect_ratio=increase,crop=110:110,"
            "format=rgba[_cam_s];movie='" + d + "/_webcam_mask.png',format=gray[_cam_mk];"
            "[_cam_s][_cam_mk]alphamerge[cam_v];movie='" + d + "/_webcam_shadow.png',format=rgba[_cam_sh];"
            "[base_v][_cam_sh]overlay=1523:773:eof_action=repeat[_fl1];"
            "[_fl1][cam_v]overlay=1556:" + m + ":eof_action=repeat[_fl2];movie='" + d +
            "/_webcam_gloss.png',format=rgba[_cam_gl];[_fl2][_cam_gl]overlay=1556:" + m +
            ":eof_action=repeat[_fl3];movie='" + d + "/_webcam_border.png',format=rgba[_cam_bd];"
            "[_fl3][_cam_bd]overlay=1556:" + m + ":eof_action=repeat[_fl4];[_fl4]null[v_out]");

  cfg.webcam_shape = "square";  // floating needs a mask
  // A square has no mask, so none of the floating layers appear.
  EXPECT_EQ(graph().find("_fl"), std::string::npos);
}

}  // namespace
}  // namespace tavlet::exporter
