// The capture side of a Wayland share: the frame size, the one source listed,
// the words a failed share gives, and the kept restore token's file.
#include "capture/screen_cast_capture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "capture_test_support.h"

namespace tavlet::capture {
namespace {

// Odd sizes round down to even (1921 x 1079 gives 1920 x 1078), while a portal that reports 0 x 0,
// or a width of 1, gets the listed monitor's whole 1366 x 768 instead, height included.
TEST(ScreenCastCapture, FramesHaveThePortalsSizeMadeEven) {
  const platform::MonitorRect listed{0, 0, 1366, 768};
  const struct {
    int32_t width;
    int32_t height;
    platform::GrabRect expected;
  } cases[] = {
      {1920, 1080, {0, 0, 1920, 1080}},
      {1921, 1079, {0, 0, 1920, 1078}},
      {0, 0, {0, 0, 1366, 768}},  // the portal told no size
      {1, 1080, {0, 0, 1366, 768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The rectangle always starts at 0, 0, whatever the listed monitor's origin.
    const platform::GrabRect rect = cast_rect_from(c.width, c.height, listed);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
  }
}

// One source is listed whatever the monitor count: with the two monitors it takes the DP-1 entry's
// 2560 x 1440, and with an empty list it reports 1920 x 1080.
TEST(ScreenCastCapture, ListsTheOneSharedScreen) {
  const std::vector<platform::MonitorInfo> two{{1, {0, 0, 2560, 1440}, true, "DP-1"},
                                               {2, {2560, 0, 4480, 1080}, false, "HDMI-1"}};
  // Each tuple carries the monitor list and the width and height expected for it, so both inputs
  // run through the same checks.
  for (const auto& [monitors, width, height] :
       {std::tuple{two, 2560u, 1440u}, std::tuple{std::vector<platform::MonitorInfo>{}, 1920u, 1080u}}) {
    const auto sources = cast_capture_sources(monitors);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].id, "display_0");
    EXPECT_EQ(sources[0].source_type, "display");
    EXPECT_EQ(sources[0].width, width);
    EXPECT_EQ(sources[0].height, height);
  }
}

// Every failure kind gets the same fixed opening and the caller's detail.
TEST(ScreenCastCapture, EveryFailureSaysTheScreenWasNotShared) {
  for (const auto kind : {platform::CastFailure::NoPortal, platform::CastFailure::Refused,
                          platform::CastFailure::Cancelled, platform::CastFailure::TimedOut,
                          platform::CastFailure::Failed}) {
    const std::string text = cast_failure_text({kind, "because"});
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.starts_with("This desktop did not share its screen: because. "));
    // Text must follow the detail for every kind, so no kind ends at the bare reason.
    EXPECT_GT(text.size(), std::string("This desktop did not share its screen: because. ").size());
  }
}

// The token is kept in screen_cast.json inside the given directory.
TEST(ScreenCastCapture, RestoreTokenFileRoundTripsAndIgnoresDamage) {
  TempDir dir;
  // A directory with no file yet reads as no token, not as an error.
  EXPECT_EQ(read_restore_token(dir.path()), std::nullopt);
  ASSERT_TRUE(write_restore_token(dir.path(), "token-1"));
  EXPECT_EQ(read_restore_token(dir.path()), "token-1");
  // The file must carry no group or other permission bits, whatever the process umask.
  const auto mode = std::filesystem::status(std::filesystem::path(dir.path()) / "screen_cast.json").permissions();
  EXPECT_EQ(mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // Empty text, cut-off JSON, an array, a number where text belongs, an empty token and raw bytes
  // must all read as no token.
  for (const char* damaged : {"", "{", "[]", "{\"restore_token\": 5}", "{\"restore_token\": \"\"}", "\x01\xff"}) {
    SCOPED_TRACE(damaged);
    // Each case overwrites the same file, so each read sees only that damage.
    write_text(dir.path() + "/screen_cast.json", damaged);
    EXPECT_EQ(read_restore_token(dir.path()), std::nullopt);
  }
}

}  // namespace
}  // namespace tavlet::capture
