/*
 * Wraps the Xlib connection: displays are opened with process-wide error handlers installed once,
 * a thread can collect protocol errors in a scoped trap instead of logging them, and MIT-SHM
 * images keep their pixels in a shared segment the server writes into. Errors arrive
 * asynchronously, so a trap learns of them only after a round trip.
 */
#include "platform/linux/x11_connection.h"

#include <cstring>
#include <mutex>
#include <span>

#include <fmt/format.h>

#include "base/log.h"

namespace tavlet::platform::x11 {
namespace {

// Per thread, so traps on different threads keep separate first errors.
struct TrapState {
  bool active = false;
  std::optional<std::string> first_error;
};
thread_local TrapState t_trap;

int on_x_error(Display* display, XErrorEvent* event) {
  char text[256] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::string message = fmt::format("X error {} ({}), request {}.{}", static_cast<int>(event->error_code), text,
                                    static_cast<int>(event->request_code), static_cast<int>(event->minor_code));
  // Inside a trap only the first error is kept; outside one, errors are logged. Returning 0 lets
  // Xlib carry on.
  if (t_trap.active) {
    if (!t_trap.first_error) t_trap.first_error = std::move(message);
    return 0;
  }
  Logger{"X11"}.error("ignored: {}", message);
  return 0;
}

int on_io_error(Display*) { return 0; }

// Returning marks the connection dead instead of exiting; every later request
// on it fails and the owner sees errors or no new images.
void on_io_error_exit(Display*, void*) { Logger{"X11"}.error("connection to the display server lost"); }

// Xlib's handlers are process-global, so they are set once however many displays are opened.
void install_handlers_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(&on_x_error);
    XSetIOErrorHandler(&on_io_error);
  });
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
  if (display != nullptr) XCloseDisplay(display);
}

Result<DisplayPtr> open_display() {
  install_handlers_once();
  const char* name = std::getenv("DISPLAY");
  // XOpenDisplay(nullptr) reads DISPLAY itself; the name above serves only the error message.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return fail("cannot open X display {}", name != nullptr ? name : "(DISPLAY not set)");
  XSetIOErrorExitHandler(display, &on_io_error_exit, nullptr);
  return DisplayPtr(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  t_trap.active = true;
  t_trap.first_error.reset();
}

// The caller's last request already waited for a reply, which delivers all earlier errors, so the
// sync is skipped.
std::optional<std::string> ErrorTrap::finish_after_reply() {
  finished_ = true;
  return finish();
}

// An unfinished trap still syncs and ends trapping, dropping any error it caught.
ErrorTrap::~ErrorTrap() {
  if (!finished_) finish();
}

std::optional<std::string> ErrorTrap::finish() {
  if (!finished_) {
    // XSync returns once the server has handled every sent request, so their errors have reached
    // on_x_error.
    XSync(display_, False);
    finished_ = true;
  }
  t_trap.active = false;
  return std::exchange(t_trap.first_error, std::nullopt);
}

Result<ShmImage> ShmImage::create(Display* display, int width, int height) {
  if (!XShmQueryExtension(display)) return fail("the MIT-SHM extension is not available");
  int screen = DefaultScreen(display);
  ShmImage result;
  result.display_ = display;
  result.image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                  nullptr, result.segment_.get(), width, height);
  if (result.image_ == nullptr) return fail("XShmCreateImage failed for {}x{}", width, height);
  if (!is_bgrx_image(result.image_))
    return fail("unsupported pixel layout ({} bits per pixel)", result.image_->bits_per_pixel);
  // Sized by bytes_per_line, which can exceed width*4 when rows are padded.
  size_t bytes = static_cast<size_t>(result.image_->bytes_per_line) * static_cast<size_t>(height);
  result.segment_->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (result.segment_->shmid < 0) return fail("shmget of {} bytes failed: {}", bytes, std::strerror(errno));
  void* address = shmat(result.segment_->shmid, nullptr, 0);
  // Marked for removal at once: the segment disappears when both ends detach,
  // also if this process dies.
  shmctl(result.segment_->shmid, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) {
    result.segment_->shmid = -1;
    return fail("shmat failed: {}", std::strerror(errno));
  }
  result.segment_->shmaddr = static_cast<char*>(address);
  result.image_->data = result.segment_->shmaddr;
  result.segment_->readOnly = False;
  ErrorTrap trap(display);
  XShmAttach(display, result.segment_.get());
  if (auto error = trap.finish()) return fail("XShmAttach failed: {}", *error);
  // Set only after the server accepted the attach, so the destructor detaches only a real
  // attachment.
  result.attached_ = true;
  return result;
}

// The moved-from object keeps no image, segment or attachment, so its destructor releases nothing.
ShmImage::ShmImage(ShmImage&& other) noexcept
    : display_(other.display_), image_(std::exchange(other.image_, nullptr)), segment_(std::move(other.segment_)),
      attached_(std::exchange(other.attached_, false)) {}

ShmImage::~ShmImage() {
  if (attached_) {
    ErrorTrap trap(display_);
    XShmDetach(display_, segment_.get());
    trap.finish();
  }
  if (segment_ && segment_->shmaddr != nullptr) shmdt(segment_->shmaddr);
  if (image_ != nullptr) {
    image_->data = nullptr;  // not malloc'd: XDestroyImage must not free it
    XDestroyImage(image_);
  }
}

bool is_bgrx_image(const XImage* image) {
  // These masks mean each pixel lies in memory as blue, green, red, then an unused byte.
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
         image->green_mask == 0xff00 && image->blue_mask == 0xff;
}

// Packs rows tightly: source rows advance by bytes_per_line, output rows by width*4, so with width
// 3 and a 16-byte stride row 2 is read at 32 and written at 24. Output stops at the buffer end,
// cutting a row if needed.
void copy_image_rows(const XImage* image, int width, int height, std::span<std::byte> buffer) {
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const auto* source = reinterpret_cast<const std::byte*>(image->data);
  for (int row = 0; row < height; ++row) {
    size_t offset = static_cast<size_t>(row) * row_bytes;
    if (offset >= buffer.size()) break;
    size_t count = std::min(row_bytes, buffer.size() - offset);
    std::memcpy(buffer.data() + offset, source + static_cast<size_t>(row) * image->bytes_per_line, count);
  }
}

}  // namespace tavlet::platform::x11
