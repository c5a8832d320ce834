/*
 * Tests the loading of a wallpaper picture from a list of folders into a BGRA buffer of a
 * requested size, and the background builder that draws it. Each fixture test gets its own
 * temporary root holding the folders "first" and "second", searched in that order; pictures are
 * written there with stb_image_write and then read back through load_wallpaper_from, which
 * decodes, scales to cover, crops the centre and swaps to BGRA with opaque alpha. Expected pixels
 * are worked from those rules. Two further tests check the installed pictures and the default
 * folder list.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "compositor/background.h"
#include "compositor/wallpaper.h"

namespace tavlet::compositor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

// An RGBA test picture; pixel(x, y) decides each colour.
struct Picture {
  int width = 0, height = 0;
  Bytes rgba;
  template <class F>
  static Picture make(int w, int h, F pixel) {
    // The buffer is row-major, four bytes per pixel, w * h * 4 in all.
    Picture p{w, h, Bytes(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgba c = pixel(x, y);
        std::copy(c.begin(), c.end(), p.rgba.begin() + (size_t(y) * w + x) * 4);
      }
    return p;
  }
};

class WallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number and the test's name keep each test's root apart from any other run.
    root_ = fs::temp_directory_path() /
            ("tavlet_wallpaper_" + std::to_string(std::random_device{}()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "first");
    fs::create_directories(root_ / "second");
    // Each folder ends in "/", the same form the default folder list is expected to use.
    dirs_ = {(root_ / "first").string() + "/", (root_ / "second").string() + "/"};
  }
  // Removes the root and everything written under it.
  void TearDown() override { fs::remove_all(root_); }

  void write_png(const std::string& folder, const std::string& name, const Picture& p) {
    // The row stride is width * 4 bytes, since the buffer has no padding.
    ASSERT_TRUE(stbi_write_png((root_ / folder / name).c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4));
  }
  void write_jpg(const std::string& folder, const std::string& name, const Picture& p) {
    // The last argument is the JPEG quality, set to the highest so colours stay near their written
    // values.
    ASSERT_TRUE(stbi_write_jpg((root_ / folder / name).c_str(), p.width, p.height, 4, p.rgba.data(), 100));
  }
  void write_bytes(const std::string& folder, const std::string& name, const Bytes& bytes) {
    // Writes raw bytes, for files that are not valid pictures.
    std::ofstream(root_ / folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::optional<Bytes> load(uint32_t w, uint32_t h, std::string_view name) {
    return load_wallpaper_from(dirs_, w, h, name);
  }

  fs::path root_;
  std::vector<std::string> dirs_;
};

// Output BGRA pixel (x, y) of a w-wide image.
Rgba bgra_at(const Bytes& out, uint32_t w, uint32_t x, uint32_t y) {
  const size_t at = (size_t{y} * w + x) * 4;
  return {out[at], out[at + 1], out[at + 2], out[at + 3]};
}

// Blue, green and red encode x, y and x + y, so any output pixel shows which source pixel it came
// from; column 0 is fully transparent.
Picture numbered(int w, int h) {
  return Picture::make(w, h, [](int x, int y) {
    return Rgba{uint8_t(x * 20), uint8_t(y * 30), uint8_t(100 + x + y), uint8_t(x == 0 ? 0 : 200)};
  });
}

TEST_F(WallpaperTest, SameSizePictureIsUsedAsItIsWithOpaqueAlpha) {
  write_png("first", "p.png", numbered(8, 4));
  const auto out = load(8, 4, "p.png");
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 8u * 4 * 4);
  // The expected value is the source's RGBA read back in BGRA order: blue is 100 + x + y and red
  // is x * 20.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      // Transparent pixels keep their stored colour; alpha is always 255.
      const Rgba expected{uint8_t(100 + x + y), uint8_t(y * 30), uint8_t(x * 20), 255};
      ASSERT_EQ(bgra_at(*out, 8, x, y), expected) << x << "," << y;
    }
}

TEST_F(WallpaperTest, CoverScaleOfOneCropsTheCentreWithoutResampling) {
  write_png("first", "wide.png", numbered(8, 4));
  const auto wide = load(4, 4, "wide.png");
  ASSERT_TRUE(wide);
  // The 8 x 4 picture already has the canvas's height, so the scale is 1 and the crop starts at
  // column (8 - 4) / 2 = 2: blue 102, green 0, red 40.
  EXPECT_EQ(bgra_at(*wide, 4, 0, 0), (Rgba{102, 0, 40, 255}));  // source column 2
  write_png("first", "tall.png", numbered(4, 8));
  const auto tall = load(4, 4, "tall.png");
  ASSERT_TRUE(tall);
  // The same on the other axis: row 2 gives blue 102, green 60, red 0.
  EXPECT_EQ(bgra_at(*tall, 4, 0, 0), (Rgba{102, 60, 0, 255}));  // source row 2
}

TEST_F(WallpaperTest, LargerPictureIsScaledToCoverAndCropped) {
  // 16 x 10 on 12 x 6: scale 0.75 gives 12 x 8 (7.5 rounded up), cropped from row 1.
  write_png("first", "halves.png", Picture::make(16, 10, [](int, int y) {
              return y < 5 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            }));
  const auto out = load(12, 6, "halves.png");
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 12u * 6 * 4);
  for (uint32_t x = 0; x < 12; ++x) {
    // Output is BGRA, so the red top half reads {0, 0, 255} and the blue bottom half {255, 0, 0}.
    EXPECT_EQ(bgra_at(*out, 12, x, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(bgra_at(*out, 12, x, 5), (Rgba{255, 0, 0, 255}));
  }
  // 32 x 18 halves exactly to 16 x 9; a single colour must come through unchanged in every pixel.
  write_png("first", "flat.png", Picture::make(32, 18, [](int, int) { return Rgba{10, 120, 230, 255}; }));
  const auto flat = load(16, 9, "flat.png");
  ASSERT_TRUE(flat);
  // i / 4 is the pixel's number, from which % 16 gives its column and / 16 its row.
  for (size_t i = 0; i < flat->size(); i += 4) ASSERT_EQ(bgra_at(*flat, 16, (i / 4) % 16, (i / 4) / 16), (Rgba{230, 120, 10, 255}));
}

TEST_F(WallpaperTest, TriangleFilterDropsTapsOutsideThePictureAndRenormalises) {
  // Rows 0, 80, 160, 240 halved to two rows. Output row 0 (centre 1.0,
  // support 2) takes rows 0..2 with weights .75 .75 .25: 100 / 1.75 = 57.1;
  // row 1 takes rows 1..3 with .25 .75 .75: 320 / 1.75 = 182.9. Repeating the
  // edge rows instead would give 50 and 190.
  write_png("first", "gradient.png", Picture::make(4, 4, [](int, int y) {
              const auto v = uint8_t(80 * y);
              return Rgba{v, v, v, 255};
            }));
  const auto out = load(2, 2, "gradient.png");
  ASSERT_TRUE(out);
  for (uint32_t x = 0; x < 2; ++x) {
    // 57.1 and 182.9 round to 57 and 183.
    EXPECT_EQ(bgra_at(*out, 2, x, 0), (Rgba{57, 57, 57, 255})) << x;
    EXPECT_EQ(bgra_at(*out, 2, x, 1), (Rgba{183, 183, 183, 255})) << x;
  }
  // Upscaling 2 -> 4 columns: support 1, the outer outputs lean on one input.
  write_png("first", "pair.png", Picture::make(2, 1, [](int x, int) {
              return x == 0 ? Rgba{0, 0, 0, 255} : Rgba{200, 200, 200, 255};
            }));
  // A 2 x 1 picture on 4 x 2 scales by 2 on both axes, so nothing is cropped.
  const auto wide = load(4, 2, "pair.png");
  ASSERT_TRUE(wide);
  // Centres 0.25, 0.75, 1.25, 1.75 (in input units, minus one half):
  // -0.25 -> only input 0 counts after renormalising; 0.25 -> .75/.25; ...
  const uint8_t expected[] = {0, 50, 150, 200};
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(bgra_at(*wide, 4, x, 0)[0], expected[x]) << x;
}

TEST_F(WallpaperTest, ExtremeAspectRatioComputesOnlyTheVisibleWindow) {
  write_png("first", "needle.png", Picture::make(1, 4000, [](int, int y) {
              return Rgba{uint8_t(y / 16), 50, 60, 255};
            }));
  // Covering 64 columns scales the single column by 64, to 64 x 256000, of which only 36 rows in
  // the middle reach the output.
  const auto out = load(64, 36, "needle.png");
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 64u * 36 * 4);
  // The visible window lies in the middle of the 64 x 256000 cover image.
  const Rgba mid = bgra_at(*out, 64, 10, 18);
  EXPECT_EQ(mid[0], 60);
  EXPECT_EQ(mid[1], 50);
  // The middle output row comes from around source row 2000, whose red is 2000 / 16 = 125,
  // allowing one level for filtering.
  EXPECT_NEAR(mid[2], 2000 / 16, 1);
}

TEST_F(WallpaperTest, UpperCaseJpegExtensionDecodes) {
  // The extension is in capitals; JPEG is lossy, so each channel is allowed 3 levels.
  write_jpg("first", "photo.JPG", Picture::make(16, 16, [](int, int) { return Rgba{200, 100, 50, 255}; }));
  const auto out = load(16, 16, "photo.JPG");
  ASSERT_TRUE(out);
  const Rgba px = bgra_at(*out, 16, 8, 8);
  EXPECT_NEAR(px[0], 50, 3);
  EXPECT_NEAR(px[1], 100, 3);
  EXPECT_NEAR(px[2], 200, 3);
  EXPECT_EQ(px[3], 255);
}

TEST_F(WallpaperTest, FirstExistingCandidateIsTheOnlyOneTried) {
  write_png("second", "p.png", numbered(8, 4));
  ASSERT_TRUE(load(8, 4, "p.png"));
  // A folder named p.png in the first folder is found ahead of the real picture in the second
  // folder, and the load fails without trying the second.
  fs::create_directory(root_ / "first" / "p.png");  // a folder of that name wins and fails
  EXPECT_FALSE(load(8, 4, "p.png"));
}

TEST_F(WallpaperTest, BadFilesGiveNothing) {
  // Begins with JPEG marker bytes but stops after a few more, so it cannot decode.
  write_bytes("first", "broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5});
  write_png("first", "png_inside.jpg", numbered(4, 4));
  write_png("first", "p.bmp", numbered(4, 4));
  write_png("first", "noext", numbered(4, 4));
  // None of these may give a buffer: a truncated JPEG, PNG data under a .jpg name, an extension of
  // .bmp or none at all, and a file that does not exist.
  for (std::string_view name : {"broken.jpg", "png_inside.jpg", "p.bmp", "noext", "missing.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(load(4, 4, name));
  }
}

TEST_F(WallpaperTest, EmptyCanvasGivesAnEmptyBufferOnlyWhenThePictureDecodes) {
  write_png("first", "p.png", numbered(4, 4));
  // A width of 0 still gives a result once the picture decodes, but an empty one; a missing file
  // gives none at all.
  const auto found = load(0, 4, "p.png");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
  EXPECT_FALSE(load(0, 4, "missing.png"));
}

TEST_F(WallpaperTest, WallpaperPresetShowsItsPictureOrTheLoadingColour) {
  const std::vector<std::string> none;
  const CanvasView view{0, 10.0 / 1080};
  // Without its picture the preview shows the loading colour #09090b, and so does the export.
  const Bytes loading = build_background_with_dirs(20, 10, view, "silk_amber", "", std::nullopt, none);
  ASSERT_EQ(loading.size(), 20u * 10 * 4);
  // #09090b in BGRA byte order is 0b 09 09 followed by opaque alpha.
  EXPECT_EQ(Bytes(loading.begin(), loading.begin() + 4), (Bytes{0x0b, 0x09, 0x09, 0xff}));
  // silk_amber reads amber_silk.jpg; a file of that name that fails to decode leaves the loading
  // colour in place.
  write_bytes("first", "amber_silk.jpg", {0xFF, 0xD8, 0xFF, 0xDB, 0, 0});
  EXPECT_EQ(build_background_with_dirs(20, 10, view, "silk_amber", "", std::nullopt, dirs_), loading);

  fs::remove(root_ / "first" / "amber_silk.jpg");
  // A decodable picture in pure blue: BGRA byte 0 is near 250 and byte 2 near 0.
  write_jpg("first", "amber_silk.jpg", Picture::make(20, 10, [](int, int) { return Rgba{0, 0, 250, 255}; }));
  const Bytes picture = build_background_with_dirs(20, 10, view, "silk_amber", "", std::nullopt, dirs_);
  ASSERT_EQ(picture.size(), 20u * 10 * 4);
  EXPECT_NEAR(picture[0], 250, 3);
  EXPECT_NEAR(picture[2], 0, 3);
  // Names outside the wallpaper table never read a picture.
  write_jpg("first", "lilac.jpg", Picture::make(4, 4, [](int, int) { return Rgba{0, 0, 0, 255}; }));
  // A lilac.jpg in the search folders changes nothing for the lilac background.
  EXPECT_EQ(build_background_with_dirs(20, 10, view, "lilac", "", std::nullopt, dirs_),
            build_background_with_dirs(20, 10, view, "lilac", "", std::nullopt, none));
}

TEST(WallpaperDirs, AnInstalledProgramFindsThePicturesThePreviewShows) {
  const fs::path prefix = fs::temp_directory_path() / ("tavlet_install_" + std::to_string(std::random_device{}()));
  // Installs only the wallpapers component of the build into the temporary prefix, quoting each
  // path and discarding the command's output.
  const std::string command = std::string("'") + TAVLET_CMAKE_COMMAND + "' --install '" + TAVLET_BUILD_DIR +
                              "' --prefix '" + prefix.string() + "' --component wallpapers > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const fs::path source = fs::path(TAVLET_SOURCE_DIR) / "web" / "public" / "wallpapers" / "amber_silk.jpg";
  const fs::path installed = prefix / "share" / "tavlet" / "wallpapers" / "amber_silk.jpg";
  ASSERT_TRUE(fs::exists(installed));
  // The installed copy must have the same size as the source tree's picture.
  EXPECT_EQ(fs::file_size(installed), fs::file_size(source));
  // The installed executable's search finds it there (no source tree near a temporary prefix).
  const auto dirs = wallpaper_dirs_for(prefix / "bin" / "tavlet");
  const auto picture = load_wallpaper_from(dirs, 64, 36, "amber_silk.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), 64u * 36 * 4);
  fs::remove_all(prefix);
}

TEST(WallpaperDirs, AreAbsoluteAndNeverTheWorkingFolder) {
  const auto dirs = default_wallpaper_dirs();
  ASSERT_FALSE(dirs.empty());
  for (const std::string& dir : dirs) {
    SCOPED_TRACE(dir);
    EXPECT_TRUE(fs::path(dir).is_absolute());
    // Every default folder ends in "/", like those the fixture passes.
    EXPECT_EQ(dir.back(), '/');
  }
}

}  // namespace
}  // namespace tavlet::compositor
