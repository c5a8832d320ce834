#pragma once
// The screen on a Wayland desktop: the share its screen-cast portal grants.
// The user picks the monitor in the desktop's own dialog once; the portal's
// restore token, kept in the program's data folder (screen_cast.json), lets
// later takes start without the dialog.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "capture/capture_sources.h"
#include "platform/displays.h"
#include "platform/screen_cast.h"
#include "platform/screen_grab.h"

namespace tavlet::capture {

struct CastShare {
  std::unique_ptr<platform::ScreenCastSession> session;
  platform::GrabRect rect;  // the shared monitor: origin 0,0, even size
};

// Asks the portal (dialog and all), keeps the new restore token. The error is
// the text prepare_recording answers with (cast_failure_text).
Result<CastShare> open_cast_share(const platform::CastOptions& base = {});

// "This desktop did not share its screen: " with the reason and what the user
// can do about it.
std::string cast_failure_text(const platform::CastError& error);
// Whether a capture start failed because the desktop did not share its screen.
bool is_cast_failure(std::string_view error);

// The rectangle frames of a share have: the portal's size made even for the
// encoder, or `fallback` (the first monitor the display lists) when the portal
// gave none.
platform::GrabRect cast_rect_from(int32_t width_px, int32_t height_px, const platform::MonitorRect& fallback);

// The source list on Wayland: the one screen the portal shares, sized as the
// first monitor (1920 x 1080 when none is known).
std::vector<CaptureSource> cast_capture_sources(const std::vector<platform::MonitorInfo>& monitors);

// The token file in `data_dir`; reading gives nothing for a missing or
// unreadable file, writing is atomic and private to the user.
std::optional<std::string> read_restore_token(const std::filesystem::path& data_dir);
Status write_restore_token(const std::filesystem::path& data_dir, const std::string& token);

}  // namespace tavlet::capture
