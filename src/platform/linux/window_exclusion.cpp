// Window exclusion over X Composite. The root's children are redirected
// automatically: the server still draws the screen as before, and each
// top-level window's content stays readable from its own pixmap, also where
// another window covers it. The stacking order and geometry of the top-level
// windows are followed through the root's structure events, so a frame costs
// one round trip plus one image read per window below a covered rectangle.
#include "platform/window_exclusion.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/linux/x11_connection.h"

namespace tavlet::platform {
namespace {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool contains(const Box& b) const {
    return b.x >= x && b.y >= y && b.x + b.width <= x + width && b.y + b.height <= y + height;
  }
  bool operator==(const Box&) const = default;
};

Box intersect(const Box& a, const Box& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// A child of the root as the structure events tell it.
struct TopWindow {
  Window id = 0;
  Box outer;              // with the border: what the window's pixmap holds
  bool viewable = false;  // mapped (the root is always mapped)
  bool drawable = true;   // InputOutput: only those have content
};

Status composite_present(Display* display) {
  int event_base = 0;
  int error_base = 0;
  if (!XCompositeQueryExtension(display, &event_base, &error_base))
    return fail("the display has no Composite extension");
  int major = 0;
  int minor = 2;
  XCompositeQueryVersion(display, &major, &minor);
  // Naming a window's pixmap came with version 0.2.
  if (major == 0 && minor < 2) return fail("the display's Composite extension is version {}.{}, 0.2 is needed", major, minor);
  return ok();
}

// Copies `area` (screen coordinates) from `image`, whose pixel (0, 0) stands
// at `origin`, into the frame of `rect`.
void copy_into_frame(const XImage* image, int origin_x, int origin_y, const Box& area, const GrabRect& rect,
                     std::span<std::byte> frame) {
  const size_t frame_row = static_cast<size_t>(rect.width) * 4;
  const auto* source = reinterpret_cast<const std::byte*>(image->data);
  for (int row = 0; row < area.height; ++row) {
    const size_t to = static_cast<size_t>(area.y - rect.y + row) * frame_row + static_cast<size_t>(area.x - rect.x) * 4;
    const size_t from = static_cast<size_t>(area.y - origin_y + row) * static_cast<size_t>(image->bytes_per_line) +
                        static_cast<size_t>(area.x - origin_x) * 4;
    const size_t count = static_cast<size_t>(area.width) * 4;
    if (to + count > frame.size()) return;
    std::memcpy(frame.data() + to, source + from, count);
  }
}

void fill_frame(const Box& area, const GrabRect& rect, std::span<std::byte> frame) {
  const size_t frame_row = static_cast<size_t>(rect.width) * 4;
  for (int row = 0; row < area.height; ++row) {
    const size_t to = static_cast<size_t>(area.y - rect.y + row) * frame_row + static_cast<size_t>(area.x - rect.x) * 4;
    const size_t count = static_cast<size_t>(area.width) * 4;
    if (to + count > frame.size()) return;
    std::memset(frame.data() + to, 0, count);
  }
}

bool takes_pixels(const XImage* image) { return image->bits_per_pixel == 32 && image->byte_order == LSBFirst; }

class CompositeExclusion final : public WindowExclusion {
 public:
  CompositeExclusion(x11::DisplayPtr display, GrabRect rect)
      : display_(std::move(display)), root_(DefaultRootWindow(display_.get())), rect_(rect),
        root_pixmap_atom_(XInternAtom(display_.get(), "_XROOTPMAP_ID", False)) {
    load_stack();
    read_root_pixmap();
  }

  ~CompositeExclusion() override {
    Display* dpy = display_.get();
    x11::ErrorTrap trap(dpy);
    XCompositeUnredirectSubwindows(dpy, root_, CompositeRedirectAutomatic);
    XSelectInput(dpy, root_, NoEventMask);
    trap.finish();
  }

  void set_windows(std::span<const uint64_t> window_ids) override {
    wanted_.assign(window_ids.begin(), window_ids.end());
    tops_stale_ = true;
  }

  void before_grab() override {
    drain_events();
    before_ = covered_boxes();
  }

  Status cover(std::span<std::byte> frame) override {
    if (wanted_.empty()) return ok();
    Display* dpy = display_.get();
    // Every move made up to now has been reported once the sync returns.
    XSync(dpy, False);
    drain_events();
    std::vector<Box> boxes = before_;
    for (const Box& box : covered_boxes()) {
      if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()) boxes.push_back(box);
    }
    if (boxes.empty()) return ok();
    x11::ErrorTrap trap(dpy);
    for (const Box& box : boxes) redraw(box, frame);
    // Every re-draw ends with an image read, which waits for its reply.
    if (auto error = trap.finish_after_reply()) return fail("re-drawing below the program's windows failed: {}", *error);
    return ok();
  }

 private:
  void load_stack() {
    Display* dpy = display_.get();
    x11::ErrorTrap trap(dpy);
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    stack_.clear();
    if (XQueryTree(dpy, root_, &root_return, &parent, &children, &count) != 0) {
      for (unsigned i = 0; i < count; ++i) {
        if (auto top = describe(children[i])) stack_.push_back(*top);
      }
      if (children != nullptr) XFree(children);
    }
    trap.finish();
    tops_stale_ = true;
  }

  std::optional<TopWindow> describe(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_.get(), window, &attributes) == 0) return std::nullopt;
    const int border = attributes.border_width;
    return TopWindow{window,
                     {attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border},
                     attributes.map_state == IsViewable,
                     attributes.c_class == InputOutput};
  }

  // The desktop background that wallpaper setters publish, when one is set.
  void read_root_pixmap() {
    Display* dpy = display_.get();
    root_pixmap_ = 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    x11::ErrorTrap trap(dpy);
    if (XGetWindowProperty(dpy, root_, root_pixmap_atom_, 0, 1, False, XA_PIXMAP, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      if (type == XA_PIXMAP && format == 32 && items == 1) root_pixmap_ = *reinterpret_cast<Pixmap*>(data);
      XFree(data);
    }
    if (root_pixmap_ != 0) {
      Window ignored = 0;
      int x = 0;
      int y = 0;
      unsigned width = 0;
      unsigned height = 0;
      unsigned border = 0;
      unsigned depth = 0;
      if (XGetGeometry(dpy, root_pixmap_, &ignored, &x, &y, &width, &height, &border, &depth) == 0) root_pixmap_ = 0;
      root_pixmap_box_ = {0, 0, static_cast<int>(width), static_cast<int>(height)};
    }
    if (trap.finish()) root_pixmap_ = 0;
  }

  TopWindow* find(Window window) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const TopWindow& t) { return t.id == window; });
    return it == stack_.end() ? nullptr : &*it;
  }

  void remove(Window window) {
    std::erase_if(stack_, [&](const TopWindow& t) { return t.id == window; });
  }

  // Moves `window` just above `sibling` (to the bottom when there is none).
  void restack(Window window, Window sibling) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const TopWindow& t) { return t.id == window; });
    if (it == stack_.end()) return;
    TopWindow moved = *it;
    stack_.erase(it);
    auto below = std::find_if(stack_.begin(), stack_.end(), [&](const TopWindow& t) { return t.id == sibling; });
    stack_.insert(sibling == 0 || below == stack_.end() ? stack_.begin() : below + 1, moved);
  }

  void add_on_top(Window window) {
    if (find(window) != nullptr) return;
    x11::ErrorTrap trap(display_.get());
    auto top = describe(window);
    if (!trap.finish() && top) stack_.push_back(*top);
  }

  void drain_events() {
    Display* dpy = display_.get();
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      apply(event);
    }
  }

  void apply(const XEvent& event) {
    switch (event.type) {
      case CreateNotify:
        if (event.xcreatewindow.parent == root_) add_on_top(event.xcreatewindow.window);
        break;
      case DestroyNotify:
        remove(event.xdestroywindow.window);
        tops_stale_ = true;
        break;
      case MapNotify:
        if (TopWindow* top = find(event.xmap.window)) top->viewable = true;
        tops_stale_ = true;
        break;
      case UnmapNotify:
        if (TopWindow* top = find(event.xunmap.window)) top->viewable = false;
        break;
      case ReparentNotify:
        if (event.xreparent.parent == root_) {
          add_on_top(event.xreparent.window);
        } else {
          remove(event.xreparent.window);
        }
        tops_stale_ = true;
        break;
      case ConfigureNotify: {
        const XConfigureEvent& c = event.xconfigure;
        if (c.window == root_) break;
        if (TopWindow* top = find(c.window)) {
          top->outer = {c.x, c.y, c.width + 2 * c.border_width, c.height + 2 * c.border_width};
          restack(c.window, c.above);
        }
        break;
      }
      case CirculateNotify: {
        const XCirculateEvent& c = event.xcirculate;
        auto it = std::find_if(stack_.begin(), stack_.end(), [&](const TopWindow& t) { return t.id == c.window; });
        if (it == stack_.end()) break;
        TopWindow moved = *it;
        stack_.erase(it);
        if (c.place == PlaceOnTop) {
          stack_.push_back(moved);
        } else {
          stack_.insert(stack_.begin(), moved);
        }
        break;
      }
      case PropertyNotify:
        if (event.xproperty.atom == root_pixmap_atom_) read_root_pixmap();
        break;
      default: break;
    }
  }

  // The root's child that holds `window` (itself, or the frame a window
  // manager put it in); 0 when the window is gone.
  Window top_of(Window window) {
    Display* dpy = display_.get();
    for (int depth = 0; depth < 16 && window != 0; ++depth) {
      Window root_return = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(dpy, window, &root_return, &parent, &children, &count) == 0) return 0;
      if (children != nullptr) XFree(children);
      if (parent == root_) return window;
      window = parent;
    }
    return 0;
  }

  // Where the excluded windows stand now, inside the rectangle.
  std::vector<Box> covered_boxes() {
    if (tops_stale_) {
      x11::ErrorTrap trap(display_.get());
      tops_.clear();
      for (uint64_t id : wanted_) {
        const Window top = top_of(static_cast<Window>(id));
        if (top != 0 && std::find(tops_.begin(), tops_.end(), top) == tops_.end()) tops_.push_back(top);
      }
      trap.finish();
      tops_stale_ = false;
    }
    const Box area{rect_.x, rect_.y, rect_.width, rect_.height};
    std::vector<Box> boxes;
    for (Window window : tops_) {
      const TopWindow* top = find(window);
      if (top == nullptr || !top->viewable) continue;
      const Box box = intersect(top->outer, area);
      if (!box.empty()) boxes.push_back(box);
    }
    return boxes;
  }

  bool excluded(Window window) const { return std::find(tops_.begin(), tops_.end(), window) != tops_.end(); }

  // Paints `box` from the bottom up: from the highest shown window that
  // covers it whole (or the background), then every shown window above that
  // crosses it, leaving out the excluded ones.
  void redraw(const Box& box, std::span<std::byte> frame) {
    size_t first = stack_.size();
    for (size_t i = stack_.size(); i-- > 0;) {
      const TopWindow& top = stack_[i];
      if (top.viewable && top.drawable && !excluded(top.id) && top.outer.contains(box)) {
        first = i;
        break;
      }
    }
    if (first == stack_.size()) {
      draw_background(box, frame);
      first = 0;
    }
    for (size_t i = first; i < stack_.size(); ++i) {
      const TopWindow& top = stack_[i];
      if (!top.viewable || !top.drawable || excluded(top.id)) continue;
      const Box part = intersect(top.outer, box);
      if (!part.empty()) draw_window(top, part, frame);
    }
  }

  void draw_window(const TopWindow& top, const Box& part, std::span<std::byte> frame) {
    Display* dpy = display_.get();
    const Pixmap pixmap = XCompositeNameWindowPixmap(dpy, top.id);
    draw_from(pixmap, top.outer.x, top.outer.y, part, frame);
    XFreePixmap(dpy, pixmap);
  }

  void draw_background(const Box& box, std::span<std::byte> frame) {
    const Box part = intersect(root_pixmap_box_, box);
    if (root_pixmap_ == 0 || part != box) fill_frame(box, rect_, frame);
    if (root_pixmap_ != 0 && !part.empty()) draw_from(root_pixmap_, 0, 0, part, frame);
  }

  void draw_from(Drawable source, int origin_x, int origin_y, const Box& part, std::span<std::byte> frame) {
    XImage* image = XGetImage(display_.get(), source, part.x - origin_x, part.y - origin_y,
                              static_cast<unsigned>(part.width), static_cast<unsigned>(part.height), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return;
    if (takes_pixels(image)) copy_into_frame(image, part.x, part.y, part, rect_, frame);
    XDestroyImage(image);
  }

  x11::DisplayPtr display_;
  Window root_;
  GrabRect rect_;
  Atom root_pixmap_atom_;
  Pixmap root_pixmap_ = 0;
  Box root_pixmap_box_;
  std::vector<TopWindow> stack_;  // the root's children, bottom first
  std::vector<uint64_t> wanted_;  // as set_windows() gave them
  std::vector<Window> tops_;      // the root's children that hold them
  bool tops_stale_ = true;
  std::vector<Box> before_;  // where they stood before the grab
};

}  // namespace

Result<std::unique_ptr<WindowExclusion>> open_window_exclusion(GrabRect rect) {
  if (rect.width <= 0 || rect.height <= 0) return fail("empty capture rectangle {}x{}", rect.width, rect.height);
  auto display = x11::open_display();
  if (!display) return std::unexpected(display.error());
  Display* dpy = display->get();
  if (auto present = composite_present(dpy); !present) return std::unexpected(present.error());
  const Window root = DefaultRootWindow(dpy);
  x11::ErrorTrap trap(dpy);
  // Events first, then the redirect and the first look at the stack: a change
  // in between is then reported.
  XSelectInput(dpy, root, SubstructureNotifyMask | PropertyChangeMask);
  XCompositeRedirectSubwindows(dpy, root, CompositeRedirectAutomatic);
  if (auto error = trap.finish()) return fail("redirecting the windows failed: {}", *error);
  return std::make_unique<CompositeExclusion>(std::move(*display), rect);
}

Status window_exclusion_available() {
  auto display = x11::open_display();
  if (!display) return std::unexpected(display.error());
  return composite_present(display->get());
}

}  // namespace tavlet::platform
