/*
 * Opens the Wayland desktop's screen-cast share and turns its failures into text for the user.
 * open_cast_share fills in a restore token read from the data folder when the caller gave none,
 * then asks the portal. On success it writes back any new token the session returns and sizes the
 * frame rectangle through cast_rect_from. A failed open is logged twice and returned as text that
 * begins with kNotShared, which is how is_cast_failure recognises it later. Token file problems
 * never fail a share: a bad file reads as no token, and a failed write is only logged.
 */
#include "capture/screen_cast_capture.h"

#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/log.h"
#include "capture/capture_services.h"
#include "platform/atomic_file.h"
#include "platform/known_folders.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};
constexpr const char* kTokenFile = "screen_cast.json";
constexpr const char* kTokenKey = "restore_token";

// Maps each failure kind to what the user can do; any kind not listed here gets the general retry
// advice.
std::string_view advice(platform::CastFailure kind) {
  switch (kind) {
    case platform::CastFailure::NoPortal:
      return "Install the desktop's screen-cast portal (xdg-desktop-portal with the part for your desktop: "
             "xdg-desktop-portal-gnome, -kde or -wlr), log in again and try once more.";
    case platform::CastFailure::Refused:
      return "The desktop's portal could not share a screen; check that its part for your desktop is installed "
             "and running, then try again.";
    case platform::CastFailure::Cancelled:
      return "Start the recording again and choose a screen in the desktop's sharing dialog.";
    case platform::CastFailure::TimedOut:
      return "Try again; if no sharing dialog appears, restart the desktop's portal (xdg-desktop-portal) or log in "
             "again.";
    default:
      return "Try again; if it keeps failing, restart the desktop's portal (xdg-desktop-portal) or log in again.";
  }
}

}  // namespace

namespace {
constexpr std::string_view kNotShared = "This desktop did not share its screen: ";
}  // namespace

std::string cast_failure_text(const platform::CastError& error) {
  // The text is the prefix, the reason, a full stop and then the advice; is_cast_failure depends
  // on the prefix staying first.
  return fmt::format("{}{}. {}", kNotShared, error.reason, advice(error.kind));
}

bool is_cast_failure(std::string_view error) { return error.starts_with(kNotShared); }

platform::GrabRect cast_rect_from(int32_t width_px, int32_t height_px, const platform::MonitorRect& fallback) {
  // A side of 0 or 1 counts as no size from the portal, so the listed monitor's size is used,
  // placed at origin 0,0.
  if (width_px <= 1 || height_px <= 1) {
    const platform::GrabRect listed = capture_rect_from(fallback);
    return {0, 0, listed.width, listed.height};
  }
  // Each odd side loses one pixel, so 1365x767 becomes 1364x766.
  return {0, 0, width_px - width_px % 2, height_px - height_px % 2};
}

std::vector<CaptureSource> cast_capture_sources(const std::vector<platform::MonitorInfo>& monitors) {
  // Passing 0,0 forces the fallback, so the listed size is the size of the monitor found for
  // display_0.
  const platform::GrabRect rect = cast_rect_from(0, 0, monitor_rect_from(monitors, "display_0"));
  return {{"display_0", "Screen shared by the desktop", "display", static_cast<uint32_t>(rect.width),
           static_cast<uint32_t>(rect.height)}};
}

std::optional<std::string> read_restore_token(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / kTokenFile, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // With exceptions off, malformed JSON parses to a discarded value, which then fails the
  // is_object check below.
  const nlohmann::json content = nlohmann::json::parse(text, nullptr, false);
  if (!content.is_object() || !content.contains(kTokenKey) || !content[kTokenKey].is_string()) return std::nullopt;
  std::string token = content[kTokenKey].get<std::string>();
  // An empty token counts as none, matching how open_cast_share tests for a token.
  if (token.empty()) return std::nullopt;
  return token;
}

Status write_restore_token(const std::filesystem::path& data_dir, const std::string& token) {
  std::error_code ignored;
  // A failure to create the folder is not returned; only the write's status reaches the caller.
  std::filesystem::create_directories(data_dir, ignored);
  nlohmann::json content = nlohmann::json::object();
  content[kTokenKey] = token;
  // The token lets this program see the screen without asking: for the user's eyes only.
  return platform::write_file_atomically(data_dir / kTokenFile, content.dump(2) + "\n",
                                         platform::FileAccess::OwnerOnly);
}

Result<CastShare> open_cast_share(const platform::CastOptions& base) {
  platform::CastOptions options = base;
  const auto data_dir = platform::local_data_dir();
  // Only a caller that passed no token gets the saved one; a missing or unreadable file leaves the
  // token empty.
  if (data_dir && options.restore_token.empty())
    options.restore_token = read_restore_token(*data_dir).value_or(std::string());
  kLog.info("Asking the desktop's screen-cast portal for the screen ({})",
            options.restore_token.empty() ? "first time: the desktop shows its dialog" : "with the kept choice");
  auto opened = platform::open_screen_cast(options);
  if (!opened) {
    std::string text = cast_failure_text(opened.error());
    kLog.error("{}", text);
    capture_app_log("[CaptureEngine] " + text);
    return std::unexpected(std::move(text));
  }
  auto session = std::move(*opened);
  // The file is written only when the session hands back a token different from the one sent, so
  // reusing a token costs no write. A failed write only logs.
  if (data_dir && !session->restore_token().empty() && session->restore_token() != options.restore_token) {
    if (auto kept = write_restore_token(*data_dir, session->restore_token()); !kept)
      kLog.error("Could not keep the screen choice for later takes: {}", kept.error());
  }
  // The rectangle follows the session's own size, with the monitor for display_0 as the fallback.
  const platform::GrabRect rect =
      cast_rect_from(session->width_px(), session->height_px(), monitor_rect_for_source("display_0"));
  kLog.info("Screen-cast portal shares node {} ({}x{}, cursor mode {})", session->node_id(), rect.width, rect.height,
            static_cast<uint32_t>(session->cursor_mode()));
  return CastShare{std::move(session), rect};
}

}  // namespace tavlet::capture
