#pragma once
// The looks of a frame (background presets, card, cursor shapes, click
// effects, webcam tile, keystroke pill, springs and defaults) as the front end
// defines them in its looks file, which the build embeds. Geometry is in
// pixels of the preview's 1920 x 1080 canvas; background positions are
// fractions of its width and height, radii fractions of its width.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compositor/css_colour.h"

namespace tavlet::compositor {

struct ColourStop {
  double offset = 0;
  Rgba colour;
};

// One layer of a background, painted over the ones before it.
struct BackgroundLayer {
  enum class Kind : uint8_t { Fill, Linear, Radial };
  Kind kind = Kind::Fill;
  Rgba colour;  // Fill
  // Linear: from (x0, y0) to (x1, y1). Radial: from the circle (x0, y0, r0_px)
  // to the circle (x1, y1, r1 x canvas width).
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, r0_px = 0, r1 = 0;
  std::vector<ColourStop> stops;
};

struct ShadowLook {
  Rgba colour;
  double blur = 0;  // the canvas's shadowBlur: a Gaussian of half this deviation
  double offset_x = 0, offset_y = 0;
};

struct SpringConstants {
  double mass = 1, stiffness = 95, damping = 10.2;
};

struct CursorShapeLook {
  std::vector<std::pair<double, double>> points;  // a closed polygon; empty for a circle
  double radius = 0;
  Rgba fill, stroke;
  bool has_stroke = false;
  double width = 1;
  ShadowLook shadow;
};

struct ClickStrokeLook {
  double radius = 1;  // share of the effect's radius
  double width = 1;
  double blur = 0;
  std::optional<Rgba> colour;  // the effect colour when absent
};

struct ClickRecipe {
  std::vector<std::pair<double, double>> disc;  // offset, alpha byte of the effect colour
  std::vector<ClickStrokeLook> strokes;
};

// The preview's values for look settings that are absent (or 0 / empty where
// the preview treats them so).
struct LookDefaults {
  std::string aspect_ratio, bg_type, solid_color, cursor_style, click_effect_style, click_effect_color;
  std::string webcam_shape, webcam_border_color;
  double border_radius = 0, padding = 0, shadow_blur = 0, cursor_size = 100;
  double click_effect_size = 54, click_effect_duration_ms = 480;
  double webcam_size = 110, webcam_x = 0.88, webcam_y = 0.85, webcam_border_width = 4, taskbar_height = 48;
  double keyframe_duration_ms = 6000, zoom_scale = 1.85, keystroke_show_ms = 1500;
  // What an export request without these settings draws: the editor's card.
  std::string absent_bg_type;
  double absent_padding = 0, absent_border_radius = 0, absent_shadow_blur = 0;
};

struct MotionLook {
  double export_tick_ms = 1000.0 / 60.0;
  SpringConstants camera_zoom, camera_center, cursor_position, cursor_scale, webcam_opacity, webcam_slide;
  double cursor_max_substep_s = 0.002;
  double pulse_scale = 1.45, pulse_ms = 180;
  double swell_fast = 150, swell_slow = 50, swell_px_per_scale = 2000, swell_max = 1.25;
  double follow_dead_zone = 0.12, follow_ramp = 0.25;
  double typing_back_ms = 2200, typing_ahead_ms = 600;
  int typing_back_events = 10, typing_ahead_events = 4;
  double glide_ms = 100, click_hold_ms = 200;
  int click_hold_events = 15, click_events = 12;
};

struct WebcamLook {
  double squircle_radius = 0.35, rounded_radius_px = 16, min_radius = 4;
  Rgba fill;
  ShadowLook shadow;
  Rgba float_shadow, gloss;
  double float_blur_per_side = 0.1, float_drop_per_side = 0.14, bob_per_side = 0.045, bob_min_px = 4, bob_period_ms = 4000;
  Rgba placeholder_from, placeholder_to, placeholder_text_colour;
  std::string placeholder_text;
  double placeholder_font_px = 12;
  double dodge_reach_per_side = 1.2, dodge_min_zoom = 1.3, dodge_opacity = 0.35, dodge_slide_px = -30;
};

struct KeystrokeLook {
  double font_px = 13;
  int font_weight = 600;
  double height = 36, radius = 18, padding_x = 16, bottom_px = 50, stroke_width = 1;
  Rgba fill, stroke, text;
  ShadowLook shadow;
};

struct Looks {
  double canvas_width = 1920, canvas_height = 1080;
  std::map<std::string, double, std::less<>> aspect_widths;
  LookDefaults defaults;
  Rgba loading_colour;
  std::map<std::string, std::string, std::less<>> wallpapers;  // id -> picture file
  std::map<std::string, std::vector<BackgroundLayer>, std::less<>> backgrounds;
  std::vector<BackgroundLayer> fallback_background;
  Rgba card_colour;
  double card_min_radius = 4;
  struct CardShadow {
    Rgba colour;
    double blur_per_shadow_blur = 1, blur_add = 0, blur_min = 0, offset_y = 0;
  };
  std::vector<CardShadow> card_shadows;
  std::map<std::string, CursorShapeLook, std::less<>> cursors;
  double click_start_radius = 8, click_fade = 0.95;
  std::map<std::string, ClickRecipe, std::less<>> click_effects;
  WebcamLook webcam;
  KeystrokeLook keystrokes;
  MotionLook motion;
};

// The embedded looks, read once.
const Looks& looks();

// The frame's width on the canvas for an aspect ratio text; 16:9 for any other.
double frame_width_for(std::string_view aspect_ratio);

// The layers of a background id as the preview paints them: "solid" and
// "custom" from the given colours, presets by id, anything else the fallback.
// Wallpaper ids are not handled here (see build_background).
std::vector<BackgroundLayer> background_layers(std::string_view bg_type, std::string_view solid_color,
                                               const std::optional<std::vector<std::string>>& custom_colours);

}  // namespace tavlet::compositor
