#pragma once
// Camera and microphone for the program's own pages without a prompt: the web
// engine's capture requests are allowed for the page scheme's origin (and the
// development server's in development builds) and denied for every other.
#include <span>
#include <string_view>

class QWebEnginePage;

namespace tavlet::host {

class PageHost;

#ifdef TAVLET_DEVELOPMENT_BUILD
inline constexpr bool kDevelopmentBuild = true;
#else
inline constexpr bool kDevelopmentBuild = false;
#endif

// The origin of a requesting page, as the web engine reports it.
struct PageOrigin {
  std::string_view scheme;
  std::string_view host;
  int port = -1;  // -1: none given
};

bool media_capture_allowed(const PageOrigin& origin, bool development_build);

// Answers the page's permission requests from now on: camera and microphone
// as media_capture_allowed says, every other feature (none is used) denied.
// False when the page already had the grant.
bool install_media_permission_grant(QWebEnginePage& page);

// Makes sure every page has the grant and prints the grant line the first
// time pages hold it; before any page exists it does nothing. Main thread.
void grant_media_permissions(std::span<QWebEnginePage* const> pages);

// The setup step's grant over the page host's windows; before the windows
// exist it finds nothing to do.
void grant_page_host_media_permissions(const PageHost& host);

}  // namespace tavlet::host
