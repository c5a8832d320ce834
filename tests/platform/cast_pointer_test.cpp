// What a screen cast's cursor metadata tells the tracker, and which cursor
// mode the portal is asked for.
#include <gtest/gtest.h>

#include <string>

#include "platform/cast_pointer.h"
#include "platform/screen_cast.h"

namespace tavlet::platform {
namespace {

TEST(CastPointer, CursorMetadataGivesScreenPositions) {
  const GrabRect full_hd{0, 0, 1920, 1080};
  const struct {
    const char* name;
    CastCursor cursor;
    int32_t stream_width;
    int32_t stream_height;
    GrabRect monitor;
    std::optional<ScreenPoint> expected;
  } cases[] = {
      {"a position", {1, 640, 360}, 1920, 1080, full_hd, ScreenPoint{640, 360}},
      {"top left corner", {1, 0, 0}, 1920, 1080, full_hd, ScreenPoint{0, 0}},
      {"last pixel", {7, 1919, 1079}, 1920, 1080, full_hd, ScreenPoint{1919, 1079}},
      {"id 0 brings no news", {0, 640, 360}, 1920, 1080, full_hd, std::nullopt},
      {"off the monitor to the left", {1, -1, 10}, 1920, 1080, full_hd, std::nullopt},
      {"off the monitor below", {1, 10, 1080}, 1920, 1080, full_hd, std::nullopt},
      {"half-size stream", {1, 480, 270}, 960, 540, full_hd, ScreenPoint{960, 540}},
      {"second monitor to the right", {1, 100, 200}, 1280, 1024, GrabRect{1920, 0, 1280, 1024},
       ScreenPoint{2020, 200}},
      {"no stream size yet", {1, 10, 10}, 0, 0, full_hd, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pointer_from_cast_cursor(c.cursor, c.stream_width, c.stream_height, c.monitor), c.expected);
  }
}

TEST(CastPointer, PublishedPositionIsReadBackWholeUntilCleared) {
  clear_cast_pointer();
  EXPECT_EQ(cast_pointer(), std::nullopt);
  for (const ScreenPoint point : {ScreenPoint{0, 0}, ScreenPoint{-1920, 5}, ScreenPoint{7679, 4319}}) {
    publish_cast_pointer(point);
    EXPECT_EQ(cast_pointer(), point);
  }
  clear_cast_pointer();
  EXPECT_EQ(cast_pointer(), std::nullopt);
}

TEST(CastPointer, TheTrackersCursorSamplerReadsTheCastsPosition) {
  // Not connected to any display: the position can only come from the cast.
  auto source = InputEventSource::create();
  ASSERT_TRUE(source);
  publish_cast_pointer({812, 407});
  EXPECT_EQ((*source)->cursor_position(), (ScreenPoint{812, 407}));
  clear_cast_pointer();
  EXPECT_EQ((*source)->cursor_position(), std::nullopt);
}

TEST(CastCursorMode, MetadataThenHiddenThenEmbedded) {
  const struct {
    uint32_t available;
    CastCursorMode expected;
  } cases[] = {
      {7, CastCursorMode::Metadata},  // GNOME, KDE
      {5, CastCursorMode::Metadata},
      {3, CastCursorMode::Hidden},  // wlroots
      {1, CastCursorMode::Hidden},
      {2, CastCursorMode::Embedded},
      {6, CastCursorMode::Metadata},
      {0, CastCursorMode::None},
      {8, CastCursorMode::None},  // a mode this program does not know
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.available));
    EXPECT_EQ(choose_cursor_mode(c.available), c.expected);
  }
}

}  // namespace
}  // namespace tavlet::platform
