// Camera and microphone requests of pages: allowed for the program's own page
// origin without a prompt, denied for every other origin. The real web engine
// opens the test PulseAudio microphone.
#include <QBuffer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "host/media_permission.h"
#include "host/qt_text.h"
#include "host/qt_test_app.h"

namespace tavlet::host {
namespace {

using namespace std::chrono_literals;

TEST(MediaPermission, OriginTable) {
  struct Case {
    PageOrigin origin;
    bool release;
    bool development;
  };
  const std::array<Case, 9> cases{{
      {{"tavlet", "localhost", -1}, true, true},
      {{"tavlet", "localhost", 80}, false, false},
      {{"tavlet", "evil.example", -1}, false, false},
      {{"asset", "localhost", -1}, false, false},
      {{"http", "localhost", 1421}, false, true},
      {{"https", "localhost", 1421}, false, false},
      {{"http", "localhost", 1422}, false, false},
      {{"http", "127.0.0.1", 1421}, false, false},
      {{"https", "example.com", -1}, false, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.origin.scheme << "://" << c.origin.host << ":" << c.origin.port);
    EXPECT_EQ(media_capture_allowed(c.origin, false), c.release);
    EXPECT_EQ(media_capture_allowed(c.origin, true), c.development);
  }
}

// The same probe page under any scheme: it asks for the microphone at once
// and writes the outcome into its title.
class ProbePages : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  // Every request under the scheme gets the same page. The buffer is parented to the job, so Qt
  // frees it with the job.
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    auto* body = new QBuffer(job);
    body->setData(R"(<!doctype html><title>waiting</title><script>
      navigator.mediaDevices.getUserMedia({audio: true}).then(
        (stream) => { document.title = 'granted:' + stream.getAudioTracks().length;
                      stream.getTracks().forEach((t) => t.stop()); },
        (error) => { document.title = 'denied:' + error.name; });
    </script>)");
    job->reply("text/html", body);
  }
};

// True only when "pactl info" ran within 10 seconds and exited with success.
bool have_pulse_audio() {
  platform::SpawnOptions options;
  options.program = "pactl";
  options.args = {"info"};
  auto run = platform::run_to_completion(options, 10s);
  return run && run->status.success();
}

TEST(MediaPermission, ProgramPageGetsMicrophoneOtherOriginsAreDenied) {
  std::string why_not;
  // When no Qt application can be made, the test is skipped and why_not gives the reason.
  if (qt_test_app(&why_not) == nullptr) GTEST_SKIP() << why_not;
  if (!have_pulse_audio()) GTEST_SKIP() << "needs a PulseAudio daemon with a microphone (scripts/test starts one)";

  QWebEngineProfile profile;  // off the record
  ProbePages pages;
  // One handler serves both schemes, so the probe pages differ only in origin.
  profile.installUrlSchemeHandler(kPageScheme, &pages);
  profile.installUrlSchemeHandler(kAssetScheme, &pages);
  // The grant line is printed once, when pages first hold the grant.
  QWebEnginePage first(&profile);
  QWebEnginePage second(&profile);
  // Stdout is captured across the three grant calls to check that the grant line appears once.
  testing::internal::CaptureStdout();
  std::array<QWebEnginePage*, 1> one{&first};
  std::array<QWebEnginePage*, 2> both{&first, &second};
  // The empty call prints nothing; the line comes from the call with one page, and the call with
  // both adds no second line.
  grant_media_permissions({});  // before the windows exist: nothing to grant
  grant_media_permissions(one);
  grant_media_permissions(both);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Tavlet] Auto-granted WebView2 camera & mic permissions.\n");
  EXPECT_FALSE(install_media_permission_grant(second)) << "the second call did not reach every page";

  struct Case {
    const char* url;
    const char* outcome;
  };
  const std::array<Case, 3> cases{{
      {"tavlet://localhost/probe.html", "granted:1"},
      {"asset://localhost/probe.html", "denied:NotAllowedError"},
      {"tavlet://elsewhere/probe.html", "denied:NotAllowedError"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    QWebEnginePage page(&profile);
    ASSERT_TRUE(install_media_permission_grant(page));
    page.load(QUrl(QString::fromLatin1(c.url)));
    // Waits up to 30 seconds for the script to write "granted" or "denied" into the title.
    const bool settled = process_events_until(
        [&] { return page.title().startsWith("granted") || page.title().startsWith("denied"); }, 30s);
    EXPECT_TRUE(settled) << "no answer to the request; title " << to_std(page.title());
    // "granted:1" means the stream held one audio track.
    EXPECT_EQ(to_std(page.title()), c.outcome);
  }
}

}  // namespace
}  // namespace tavlet::host
