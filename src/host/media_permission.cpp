#include "host/media_permission.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QVariant>
#include <vector>

#include "base/log.h"
#include "host/host_window.h"
#include "host/page_host.h"
#include "host/qt_text.h"
#include "host/schemes.h"

namespace tavlet::host {
namespace {

const Logger kLog{"Tavlet"};

// Marks a page whose handler is already connected, so a repeated grant (at start-up and again in
// setup_app) adds no second handler.
constexpr char kGrantProperty[] = "tavlet_media_grant";
constexpr int kDevServerPort = 1421;

bool is_capture_feature(QWebEnginePage::Feature feature) {
  return feature == QWebEnginePage::MediaAudioCapture || feature == QWebEnginePage::MediaVideoCapture ||
         feature == QWebEnginePage::MediaAudioVideoCapture;
}

}  // namespace

bool media_capture_allowed(const PageOrigin& origin, bool development_build) {
  if (origin.scheme == kPageScheme && origin.host == "localhost" && origin.port == -1) return true;
  return development_build && origin.scheme == "http" && origin.host == "localhost" && origin.port == kDevServerPort;
}

bool install_media_permission_grant(QWebEnginePage& page) {
  // Returns false when the page already has its handler.
  if (page.property(kGrantProperty).toBool()) return false;
  page.setProperty(kGrantProperty, true);
  QWebEnginePage* target = &page;
  QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                   [target](const QUrl& security_origin, QWebEnginePage::Feature feature) {
                     const std::string scheme = to_std(security_origin.scheme());
                     const std::string host = to_std(security_origin.host());
                     // Requests for features other than capture, such as geolocation, are denied
                     // as well.
                     const bool allowed = is_capture_feature(feature) &&
                                          media_capture_allowed({scheme, host, security_origin.port()}, kDevelopmentBuild);
                     target->setFeaturePermission(security_origin, feature,
                                                  allowed ? QWebEnginePage::PermissionGrantedByUser
                                                          : QWebEnginePage::PermissionDeniedByUser);
                   });
  return true;
}

void grant_media_permissions(std::span<QWebEnginePage* const> pages) {
  static bool reported = false;  // main thread only
  for (QWebEnginePage* page : pages) {
    if (page != nullptr) install_media_permission_grant(*page);
  }
  // An empty call neither logs nor uses up the one-time report.
  if (pages.empty() || reported) return;
  reported = true;
  kLog.info("Auto-granted WebView2 camera & mic permissions.");
}

void grant_page_host_media_permissions(const PageHost& host) {
  std::vector<QWebEnginePage*> pages;
  for (HostWindow* window : host.windows()) pages.push_back(window->page());
  grant_media_permissions(pages);
}

}  // namespace tavlet::host
