// Shared-memory grab that waits for damage: the server reports changed areas
// of the root window, and a grab copies the rectangle only after a change in
// it, answering "no new image" for an unchanged screen.
#include "platform/linux/screen_grab_xshm.h"

#include <poll.h>

#include <utility>

#include "platform/clock.h"
#include "platform/linux/x11_connection.h"

namespace tavlet::platform::linux_grab {
namespace {

bool intersects(const XRectangle& r, const GrabRect& rect) {
  return r.x < rect.x + rect.width && rect.x < r.x + r.width && r.y < rect.y + rect.height &&
         rect.y < r.y + r.height;
}

class XShmDamageGrabber final : public ScreenGrabber {
 public:
  XShmDamageGrabber(x11::DisplayPtr display, x11::ShmImage image, GrabRect rect, int damage_event_base,
                    Damage damage, XserverRegion parts, XShmDamageOptions options)
      : display_(std::move(display)), image_(std::move(image)), rect_(rect),
        damage_event_base_(damage_event_base), damage_(damage), parts_(parts), options_(options),
        armed_ns_(qpc_now_ns()) {
    // What the creation notified is taken (and the damage re-armed) now, so
    // the first notification read later is about a change after the open.
    const int lose = std::exchange(options_.lose_notifications, 0);
    drain_events();
    options_.lose_notifications = lose;
  }

  ~XShmDamageGrabber() override {
    Display* dpy = display_.get();
    x11::ErrorTrap trap(dpy);
    XDamageDestroy(dpy, damage_);
    XFixesDestroyRegion(dpy, parts_);
    trap.finish();
  }

  GrabOutcome grab(std::span<std::byte> buffer, std::chrono::nanoseconds timeout) override {
    if (!dirty_) wait_for_damage(timeout);
    if (!dirty_) return {GrabStatus::NoNewImage, {}};
    Display* dpy = display_.get();
    x11::ErrorTrap trap(dpy);
    Bool copied = XShmGetImage(dpy, DefaultRootWindow(dpy), image_.image(), rect_.x, rect_.y, AllPlanes);
    auto error = trap.finish();
    if (!copied || error) return {GrabStatus::Error, error.value_or("XShmGetImage failed")};
    dirty_ = false;
    x11::copy_image_rows(image_.image(), rect_.width, rect_.height, buffer);
    return {GrabStatus::NewImage, {}};
  }

 private:
  // Reads damage events until one touches the rectangle or the time is up.
  void wait_for_damage(std::chrono::nanoseconds timeout) {
    Display* dpy = display_.get();
    const uint64_t deadline = qpc_now_ns() + static_cast<uint64_t>(std::max<int64_t>(timeout.count(), 0));
    while (true) {
      drain_events();
      if (dirty_) return;
      uint64_t now = qpc_now_ns();
      if (now >= deadline) break;
      XFlush(dpy);
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      int wait_ms = static_cast<int>((deadline - now + 999'999) / 1'000'000);
      if (poll(&fd, 1, wait_ms) <= 0) {
        drain_events();
        break;
      }
    }
    // Quiet for a while: take the damage anyway, in case a notification was
    // lost; a still screen costs one round trip per re-arm period.
    if (!dirty_ && qpc_now_ns() - armed_ns_ >= static_cast<uint64_t>(options_.rearm_after.count())) take_damage();
  }

  void drain_events() {
    Display* dpy = display_.get();
    bool damaged = false;
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type != damage_event_base_ + XDamageNotify) continue;
      if (options_.lose_notifications > 0) {
        --options_.lose_notifications;
        continue;
      }
      damaged = true;
    }
    if (damaged) take_damage();
  }

  // Takes the accumulated damage (which re-arms the notification) and sees
  // whether any of it lies in our rectangle.
  void take_damage() {
    Display* dpy = display_.get();
    armed_ns_ = qpc_now_ns();
    XDamageSubtract(dpy, damage_, x11::kNone, parts_);
    int count = 0;
    XRectangle* rects = XFixesFetchRegion(dpy, parts_, &count);
    for (int i = 0; i < count && !dirty_; ++i) dirty_ = intersects(rects[i], rect_);
    if (rects != nullptr) XFree(rects);
  }

  x11::DisplayPtr display_;
  x11::ShmImage image_;
  GrabRect rect_;
  int damage_event_base_;
  Damage damage_;
  XserverRegion parts_;
  XShmDamageOptions options_;
  uint64_t armed_ns_;  // last subtract
  bool dirty_ = true;  // the first grab always copies
};

}  // namespace

Result<std::unique_ptr<ScreenGrabber>> open_xshm_damage(GrabRect rect, XShmDamageOptions options) {
  auto display = x11::open_display();
  if (!display) return std::unexpected(display.error());
  Display* dpy = display->get();
  int damage_event = 0;
  int damage_error = 0;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) return fail("the DAMAGE extension is not available");
  int fixes_event = 0;
  int fixes_error = 0;
  if (!XFixesQueryExtension(dpy, &fixes_event, &fixes_error)) return fail("the XFIXES extension is not available");
  int major = 0;
  int minor = 0;
  XDamageQueryVersion(dpy, &major, &minor);
  XFixesQueryVersion(dpy, &major, &minor);
  auto image = x11::ShmImage::create(dpy, rect.width, rect.height);
  if (!image) return std::unexpected(image.error());
  x11::ErrorTrap trap(dpy);
  Damage damage = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportNonEmpty);
  XserverRegion parts = XFixesCreateRegion(dpy, nullptr, 0);
  if (auto error = trap.finish()) return fail("XDamageCreate failed: {}", *error);
  // A new damage object starts with the whole window damaged; the first grab
  // copies anyway, so start from a clean slate. The sync keeps queued events:
  // a change right after the subtract is notified once and only once.
  XDamageSubtract(dpy, damage, x11::kNone, x11::kNone);
  XSync(dpy, False);
  return std::make_unique<XShmDamageGrabber>(std::move(*display), std::move(*image), rect, damage_event, damage,
                                             parts, options);
}

}  // namespace tavlet::platform::linux_grab
