#pragma once
// The frame compositor of one offline export. It draws the preview's frame:
// the preview's 1920 x 1080 canvas with its background, the card with its
// shadows, the recording fitted into the card through the camera, the cursor,
// the click effect, the webcam tile and the keystroke pill, and takes the part
// of the canvas that the chosen aspect ratio's frame shows, scaled to the
// composed frame's size. Everything that is the same in every frame (the
// looks, the still layer of background, card shadows and card, the card's
// row spans) is built once here; compose_frame only reads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compositor/background.h"
#include "compositor/looks.h"
#include "compositor/motion.h"
#include "compositor/motion_clock.h"

namespace tavlet::compositor {

// Output rows [first, end) that a drawing step may change, held by its
// buffer from row `first` on: a frame composed in bands draws each band's
// share of the overlays into the band. The whole frame by default.
struct RowWindow {
  uint32_t first = 0;
  uint32_t end = UINT32_MAX;
};

// The look of the composed frames, from the export settings. Values are the
// preview's: lengths in canvas pixels, and where the preview reads 0 or an
// empty text as "the default", so does the compositor.
struct CompositorSettings {
  std::vector<MotionEvent> events;
  std::vector<MotionKeyframe> keyframes;
  std::vector<UntrackedSpan> untracked;
  std::string aspect_ratio = "16:9";
  std::string bg_type = "gradient";
  std::string solid_color = "#0f172a";
  std::optional<std::vector<std::string>> custom_gradient_colors;
  double padding = 0;
  double border_radius = 0;
  double shadow_blur = 0;
  std::string cursor_style = "mac";
  double cursor_size = 100;  // percent
  bool hide_taskbar = false;
  double taskbar_height = 48;  // pixels of a 1080-high recording
  bool click_effect_enabled = true;
  std::string click_effect_style = "ripple";
  std::string click_effect_color = "#f59e0b";
  double click_effect_size = 54;
  double click_effect_duration_ms = 480;
  bool show_webcam = true;
  std::string webcam_shape = "squircle";
  double webcam_size = 110;
  double webcam_x = 0.88, webcam_y = 0.85;
  bool webcam_border_enabled = true;
  std::string webcam_border_color = "#ffffff";
  double webcam_border_width = 4;
  bool webcam_float3d = false;
  bool show_keystrokes = true;
  // Folders searched for wallpaper pictures; absent means the default folders.
  std::optional<std::vector<std::string>> wallpaper_dirs;
};

// The settings the preview draws with when a look gives none (the looks
// file's defaults).
CompositorSettings default_compositor_settings();

// The columns of one output row by their distance d to the card: the edge
// bands (-1 <= d < 0) are [inside, inner) on the left and [edge, outside) on
// the right, the columns between lie deep inside (d < -1).
struct CardRowColumns {
  int64_t inside = 0, inner = 0, edge = 0, outside = 0;
};

// Where things lie, fixed for the export.
struct FrameGeometry {
  CanvasView view;            // the frame on the canvas
  CanvasRect content;         // the card, canvas pixels
  CanvasRect recording;       // the recording inside it, canvas pixels
  double card_radius = 4;     // canvas pixels
  uint32_t visible_height = 1;  // source rows shown: the taskbar strip is cut when hidden
  double taskbar_factor = 0;
};

class GlyphCache;

struct Compositor {
  uint32_t source_width = 0;
  uint32_t source_height = 0;  // full height, before the taskbar crop
  uint32_t width = 0;          // composed frame size
  uint32_t height = 0;
  CompositorSettings settings;
  FrameGeometry geometry;
  // Background, the card's shadows and the card: BGRA, exactly width x height x 4 bytes.
  std::vector<uint8_t> still;
  // Per output row, the same in every frame.
  std::vector<CardRowColumns> card_rows;
  // The keystroke pill's font, loaded on first use.
  std::shared_ptr<GlyphCache> glyphs;
};

// Builds the still layer and the row spans. Never fails: unknown names fall
// back to the preview's defaults where they are used.
Compositor make_compositor(uint32_t source_width, uint32_t source_height, uint32_t width, uint32_t height,
                           CompositorSettings settings);

// The frame's size for an aspect ratio and the 16:9 size of a resolution:
// "9:16" turns it upright, "1:1" is its height square.
struct FrameSizeFor {
  uint32_t width = 0, height = 0;
};
FrameSizeFor frame_size_for(std::string_view aspect_ratio, uint32_t width_16_9, uint32_t height_16_9);

// The motion clock's scene of this compositor (events, keyframes, geometry, webcam box).
MotionScene motion_scene(const Compositor& c, double scene_duration_ms);

// A webcam picture for the tile: BGRA rows of `width` x `height` pixels.
struct WebcamPicture {
  const uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0;
};

// What one frame shows besides the recording.
struct FrameState {
  const ClockFrame* motion = nullptr;  // camera, cursor, click, pill, webcam place
  WebcamPicture webcam;                // none: no tile
};

// Composes one frame: `source` holds source_width x source_height BGRA
// pixels, `out` receives width x height BGRA pixels. Rows run in parallel on
// the oneTBB pool. Writes nothing when a size is 0 or a buffer is too short.
void compose_frame(const Compositor& compositor, const FrameState& state, std::span<const uint8_t> source,
                   std::span<uint8_t> out);

}  // namespace tavlet::compositor
