#pragma once
// The frame compositor of one offline export: everything that stays the same
// from frame to frame (look settings, cursor path, zoom plan, the finished
// background, the sorted clicks, the click-effect settings), built once before
// the frame loop and only read while frames are composed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compositor/colour.h"
#include "compositor/motion_records.h"

namespace tavlet::compositor {

// One recorded click: source time and position as ratios of the full source frame.
struct ClickPoint {
  double timestamp_ms = 0;
  float x = 0;
  float y = 0;
};

// Values fixed by the front end's picker; 0 is a real style here.
enum class ClickEffectStyle : uint8_t { Ring = 0, Ripple = 1, SoftCircle = 2, Neon = 3 };

// "ripple", "soft_circle", "neon" / "neon_pulse"; any other text is the ring.
ClickEffectStyle click_effect_style_from_name(std::string_view name);

struct ClickEffectSettings {
  PackedColour color = 0xEB0B9EF5;  // red 245, green 158, blue 11, strength 235
  float size = 54;                  // how far the radius grows, pixels at scale 1
  float duration_ms = 480;
  float thickness = 3.5f;           // ring half-width, pixels at scale 1
  ClickEffectStyle style = ClickEffectStyle::Ripple;
  bool enabled = true;
};

// Output rows [first, end) that a drawing step may change, held by its
// buffer from row `first` on: a frame composed in bands draws each band's
// share of the overlays into the band. The whole frame by default.
struct RowWindow {
  uint32_t first = 0;
  uint32_t end = UINT32_MAX;
};

// Camera centre in source pixels and zoom relative to the fit into the card.
struct CameraState {
  float center_x = 0;
  float center_y = 0;
  float zoom = 1;
};

// The look of the composed frames. Defaults are the export's defaults.
struct CompositorSettings {
  std::vector<MouseSample> mouse_samples;    // expected ascending by time
  std::vector<ZoomKeyframe> zoom_keyframes;  // list order decides which is active
  std::string bg_type = "gradient";
  std::string solid_color = "#0f172a";
  std::optional<std::vector<std::string>> custom_gradient_colors;
  uint32_t padding = 48;        // pixels of a 1920-wide frame
  uint32_t border_radius = 24;  // pixels of a 1920-wide frame
  uint32_t shadow_blur = 40;    // pixels of a 1920-wide frame
  std::string cursor_style = "mac";
  uint32_t cursor_size = 100;   // percent
  bool hide_taskbar = false;
  uint32_t taskbar_height = 48;  // pixels of a 1080-high source
  ClickEffectSettings click_effect;
  // Folders searched for wallpaper pictures; absent means the default folders.
  std::optional<std::vector<std::string>> wallpaper_dirs;
};

// The columns of one output row by their distance d to the card: the edge
// bands (-1 <= d < 0) are [inside, inner) on the left and [edge, outside) on
// the right, the columns between lie deep inside (d < -1).
struct CardRowColumns {
  int64_t inside = 0, inner = 0, edge = 0, outside = 0;
};

struct Compositor {
  uint32_t source_width = 0;
  uint32_t source_height = 0;  // full height, before the taskbar crop
  uint32_t width = 0;          // composed frame size
  uint32_t height = 0;
  CompositorSettings settings;
  std::vector<uint8_t> background;  // BGRA, exactly width x height x 4 bytes
  // The background with the card's shadow drawn in, which is the same in
  // every frame; empty when there is no shadow.
  std::vector<uint8_t> shaded_background;
  // Per output row, the same in every frame; empty without a card.
  std::vector<CardRowColumns> card_rows;
  std::vector<ClickPoint> clicks;   // ascending by time, stable
};

// Builds the background and the click list. Never fails: unknown names fall
// back to defaults where they are used.
Compositor make_compositor(uint32_t source_width, uint32_t source_height, uint32_t width,
                           uint32_t height, CompositorSettings settings);

// Whether some click lies in [from_ms, to_ms]; bisection over `clicks`.
bool has_click_between(std::span<const ClickPoint> clicks, double from_ms, double to_ms);

// Composes the frame at source time `t_ms`: `source` holds source_width x
// source_height BGRA pixels, `out` receives width x height BGRA pixels. Rows
// run in parallel on the oneTBB pool (the caller's task arena decides how many
// threads). Writes nothing when a size is 0 or a buffer is too short.
void compose_frame(const Compositor& compositor, double t_ms, std::span<const uint8_t> source,
                   std::span<uint8_t> out);

}  // namespace tavlet::compositor
