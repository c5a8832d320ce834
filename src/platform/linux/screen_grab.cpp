// Screen grab: back-end dispatch and the plain XGetImage back-end.
#include "platform/screen_grab.h"

#include "platform/clock.h"
#include "platform/linux/screen_grab_xshm.h"
#include "platform/linux/x11_connection.h"
#include "platform/precise_sleep.h"

namespace tavlet::platform {
namespace {

// Rejects zero or negative sizes before any back-end opens a display; the position is not checked.
Status check_rect(const GrabRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return fail("empty capture rectangle {}x{}", rect.width, rect.height);
  return ok();
}

// One GetImage request per grab: copies at once, no change detection.
GrabOutcome get_image_into(Display* display, const GrabRect& rect, std::span<std::byte> buffer) {
  x11::ErrorTrap trap(display);
  XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                            static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  auto error = trap.finish();
  // A null image is reported with the trapped X error text when there is one.
  if (image == nullptr) return {GrabStatus::Error, error.value_or("XGetImage returned no image")};
  GrabOutcome outcome{GrabStatus::NewImage, {}};
  // Only the BGRX layout is copied; any other layout leaves the buffer untouched and reports its
  // bits per pixel.
  if (x11::is_bgrx_image(image)) {
    x11::copy_image_rows(image, rect.width, rect.height, buffer);
  } else {
    outcome = {GrabStatus::Error, fmt::format("unsupported pixel layout ({} bits per pixel)", image->bits_per_pixel)};
  }
  XDestroyImage(image);
  return outcome;
}

class GetImageGrabber final : public ScreenGrabber {
 public:
  GetImageGrabber(x11::DisplayPtr display, GrabRect rect) : display_(std::move(display)), rect_(rect) {}

  GrabOutcome grab(std::span<std::byte> buffer, std::chrono::nanoseconds timeout) override {
    // Cap the grab rate at one per timeout: without change detection a caller
    // looping on grab() would otherwise copy the screen back to back.
    uint64_t period_ns = static_cast<uint64_t>(std::max<int64_t>(timeout.count(), 0));
    // Example: a 16 ms timeout and a last grab at t sleeps until t plus 16 ms; the first grab, or
    // a zero or negative timeout, does not sleep.
    if (last_grab_ns_ != 0 && period_ns > 0) sleep_until_ns(last_grab_ns_ + period_ns);
    // The stamp is taken after the sleep, so the period runs from one grab's start to the next and
    // includes the copy time.
    last_grab_ns_ = qpc_now_ns();
    return get_image_into(display_.get(), rect_, buffer);
  }

 private:
  x11::DisplayPtr display_;
  GrabRect rect_;
  uint64_t last_grab_ns_ = 0;
};

Result<std::unique_ptr<ScreenGrabber>> open_get_image(GrabRect rect) {
  auto display = x11::open_display();
  if (!display) return std::unexpected(display.error());
  return std::make_unique<GetImageGrabber>(std::move(*display), rect);
}

}  // namespace

// The rectangle is checked once here, so neither back-end opener receives an empty one.
Result<std::unique_ptr<ScreenGrabber>> open_screen_grabber(GrabBackend backend, GrabRect rect) {
  if (auto checked = check_rect(rect); !checked) return std::unexpected(checked.error());
  switch (backend) {
    case GrabBackend::XShmDamage: return linux_grab::open_xshm_damage(rect);
    case GrabBackend::XGetImage: return open_get_image(rect);
    // None, like any value not listed, falls through to the error below.
    case GrabBackend::None: break;
  }
  return fail("no such screen grab back-end");
}

// Opens a new display for a single XGetImage copy, with no rate cap and no damage tracking.
Status grab_screen_once(GrabRect rect, std::span<std::byte> buffer) {
  if (auto checked = check_rect(rect); !checked) return checked;
  auto display = x11::open_display();
  if (!display) return std::unexpected(display.error());
  GrabOutcome outcome = get_image_into(display->get(), rect, buffer);
  // get_image_into returns only NewImage or Error, so Error is the only failure.
  if (outcome.status == GrabStatus::Error) return std::unexpected(outcome.error);
  return ok();
}

}  // namespace tavlet::platform
