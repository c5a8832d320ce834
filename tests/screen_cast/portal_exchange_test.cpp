// The screen-cast portal's exchange on a real session bus: the share's answers,
// the options asked for, refusal, cancel, silence, no portal, and the restore
// token kept in the data folder and sent with the next share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "capture/capture_test_support.h"
#include "capture/screen_cast_capture.h"
#include "platform/screen_cast.h"
#include "screen_cast/screen_cast_test_support.h"

namespace tavlet::platform {
namespace {

using namespace std::chrono_literals;

class PortalExchange : public ::testing::Test {
 protected:
  // The tests are skipped unless the PipeWire and session-bus environment is present.
  void SetUp() override {
    if (!have_pipewire_env()) GTEST_SKIP() << "needs tests/support/with_pipewire_env";
    ASSERT_TRUE(portal_.set_behaviour("share"));
    ASSERT_TRUE(portal_.set_cursor_modes(7));
  }
  // The FakePortal's settings would carry over between tests, so the share behaviour and all three
  // cursor modes are restored.
  void TearDown() override {
    portal_.set_behaviour("share");
    portal_.set_cursor_modes(7);
  }

  FakePortal portal_;
};

// Each offered set of cursor modes is paired with the mode the share must both ask for and report.
TEST_F(PortalExchange, ShareGivesTheMonitorsStreamAndAsksForWhatTheDesktopOffers) {
  const struct {
    uint32_t offered;
    CastCursorMode expected;
  } cases[] = {{7, CastCursorMode::Metadata}, {3, CastCursorMode::Hidden}, {2, CastCursorMode::Embedded}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    ASSERT_TRUE(portal_.set_cursor_modes(c.offered));
    auto share = open_screen_cast({});
    ASSERT_TRUE(share) << share.error().reason;
    auto& session = **share;
    EXPECT_GT(session.node_id(), 0u);
    EXPECT_EQ(session.width_px(), 1920);
    EXPECT_EQ(session.height_px(), 1080);
    EXPECT_EQ(session.cursor_mode(), c.expected);
    EXPECT_TRUE(session.restore_token().starts_with("fake-restore-")) << session.restore_token();
    // The first call hands over the descriptor. A second call gives -1, so ownership passes once,
    // and the test closes it.
    const int fd = session.take_pipewire_fd();
    EXPECT_GE(fd, 0);
    EXPECT_EQ(session.take_pipewire_fd(), -1);
    if (fd >= 0) ::close(fd);

    // The last entry of selected_options is the request this share made.
    const nlohmann::json asked = portal_.selected_options().back();
    EXPECT_EQ(asked.value("types", 0), 1);  // monitors
    EXPECT_EQ(asked.value("multiple", 1), 0);
    EXPECT_EQ(asked.value("persist_mode", 0), 2);
    EXPECT_EQ(asked.value("cursor_mode", 0), static_cast<int>(c.expected));
    // With no token saved, the first share sends none.
    EXPECT_FALSE(asked.contains("restore_token"));
  }
}

// Each portal behaviour must come back as its own CastFailure kind, with a reason to show.
TEST_F(PortalExchange, FailuresAreValuesWithTheirKind) {
  const struct {
    const char* behaviour;
    CastFailure expected;
  } cases[] = {
      {"refuse", CastFailure::Refused},
      {"cancel", CastFailure::Cancelled},
      {"silent", CastFailure::TimedOut},
      {"absent", CastFailure::NoPortal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    ASSERT_TRUE(portal_.set_behaviour(c.behaviour));
    CastOptions options;
    // The silent portal never answers: any bound shows the time-out.
    options.dialog_timeout = 300ms;
    auto share = open_screen_cast(options);
    ASSERT_FALSE(share);
    EXPECT_EQ(share.error().kind, c.expected) << share.error().reason;
    EXPECT_FALSE(share.error().reason.empty());
  }
}

TEST_F(PortalExchange, NoSessionBusMeansNoPortal) {
  // The bus address is saved and put back, so later tests reach the real bus again.
  const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  capture::TempDir dir;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.path() + "/no-bus").c_str(), 1);
  // The address names a socket that does not exist, which must read as no portal at all.
  auto share = open_screen_cast({});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  ASSERT_FALSE(share);
  EXPECT_EQ(share.error().kind, CastFailure::NoPortal) << share.error().reason;
}

// open_cast_share saves each share's restore token under XDG_DATA_HOME/com.tavlet.app and sends it
// with the next share.
TEST_F(PortalExchange, RestoreTokenIsKeptAndSentWithTheNextShare) {
  capture::TempDir data_home;
  ::setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
  const std::string data_dir = data_home.path() + "/com.tavlet.app";

  auto first = capture::open_cast_share();
  ASSERT_TRUE(first) << first.error();
  const std::string token = first->session->restore_token();
  EXPECT_EQ(capture::read_restore_token(data_dir), token);
  EXPECT_FALSE(portal_.selected_options().back().contains("restore_token"));
  // The first session is closed before the second share is opened.
  first->session.reset();

  auto second = capture::open_cast_share();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(portal_.selected_options().back().value("restore_token", ""), token);
  // The desktop hands out a new token with each share; the newest is kept.
  EXPECT_NE(second->session->restore_token(), token);
  EXPECT_EQ(capture::read_restore_token(data_dir), second->session->restore_token());

  ASSERT_TRUE(portal_.set_behaviour("cancel"));
  // At this level, a cancelled share is a text error, not a CastFailure value.
  auto cancelled = capture::open_cast_share();
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().starts_with("This desktop did not share its screen: ")) << cancelled.error();
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tavlet::platform
