/*
 * Turns an export request into compositor settings. The tracked input becomes motion events, and
 * the cut and zoom lists become untracked spans and keyframes. Each look field present in the
 * request overrides a default. Boolean switches are set from the request or from a fallback
 * written here, whatever the defaults hold.
 */
#include "export/compositor_settings.h"

#include <cmath>

namespace tavlet::exporter {

using namespace compositor;

std::vector<MotionEvent> motion_events_from(const OfflineExportConfig& config) {
  std::vector<MotionEvent> events;
  // A present event list wins even when it is empty, and the mouse samples are then ignored.
  if (config.motion_events) {
    events.reserve(config.motion_events->size());
    for (const MotionEventRecord& r : *config.motion_events) {
      MotionEvent e;
      // A non-finite timestamp becomes 0, and coordinates count only when both are present and
      // finite; otherwise x and y keep their defaults.
      e.t = std::isfinite(r.timestamp_ms) ? r.timestamp_ms : 0;
      e.positioned = r.x && r.y && std::isfinite(*r.x) && std::isfinite(*r.y);
      if (e.positioned) {
        e.x = *r.x;
        e.y = *r.y;
      }
      // Only the exact text "press" is a press; any other click value is a release.
      if (r.click) e.click = *r.click == "press" ? MotionEvent::Click::Press : MotionEvent::Click::Release;
      e.key = r.key.value_or(false);
      if (r.shortcut) e.shortcut = *r.shortcut;
      events.push_back(std::move(e));
    }
    return events;
  }
  // A request without the events: the cursor path, every click sample a press.
  if (config.mouse_samples) {
    for (const MouseSample& m : *config.mouse_samples) {
      MotionEvent e;
      e.t = m.timestamp_ms;
      // Unlike the events path, coordinates are copied even when they are not finite, and
      // positioned is then false.
      e.positioned = std::isfinite(m.x) && std::isfinite(m.y);
      e.x = m.x;
      e.y = m.y;
      if (m.is_click) e.click = MotionEvent::Click::Press;
      events.push_back(e);
    }
  }
  return events;
}

CompositorSettings compositor_settings_from(const OfflineExportConfig& config) {
  CompositorSettings s = default_compositor_settings();
  s.events = motion_events_from(config);
  if (config.untracked_ranges) {
    for (const CutRegion& r : *config.untracked_ranges) {
      // Empty and reversed ranges, where the end is not after the start, are dropped.
      if (r.end_ms > r.start_ms) s.untracked.push_back({double(r.start_ms), double(r.end_ms)});
    }
  }
  if (config.zoom_keyframes) {
    for (const ZoomKeyframe& k : *config.zoom_keyframes) {
      MotionKeyframe m;
      m.time_ms = k.start_ms;
      m.duration_ms = k.end_ms - k.start_ms;
      m.zoom = k.target_scale;
      // A keyframe that follows the cursor has no fixed focal point; its target coordinates are
      // still copied, but has_focal marks them unused.
      m.has_focal = !k.follow_cursor;
      m.focal_x = k.target_x;
      m.focal_y = k.target_y;
      s.keyframes.push_back(m);
    }
  }
  if (config.aspect_ratio) s.aspect_ratio = *config.aspect_ratio;
  if (config.bg_type) s.bg_type = *config.bg_type;
  if (config.solid_color) s.solid_color = *config.solid_color;
  s.custom_gradient_colors = config.custom_gradient_colors;
  if (config.padding) s.padding = *config.padding;
  if (config.border_radius) s.border_radius = *config.border_radius;
  if (config.shadow_blur) s.shadow_blur = *config.shadow_blur;
  if (config.cursor_style) s.cursor_style = *config.cursor_style;
  if (config.cursor_size) s.cursor_size = *config.cursor_size;
  // These switches are always assigned, so an absent key gives the fallback written here rather
  // than the looks defaults: false for the taskbar, 3D float and nothing else, true for click
  // effects, webcam, border and keystrokes.
  s.hide_taskbar = config.hide_taskbar.value_or(false);
  if (config.taskbar_height) s.taskbar_height = *config.taskbar_height;
  s.click_effect_enabled = config.click_effect_enabled.value_or(true);
  if (config.click_effect_style) s.click_effect_style = *config.click_effect_style;
  if (config.click_effect_color) s.click_effect_color = *config.click_effect_color;
  if (config.click_effect_size) s.click_effect_size = *config.click_effect_size;
  if (config.click_effect_duration_ms) s.click_effect_duration_ms = *config.click_effect_duration_ms;
  s.show_webcam = config.show_webcam.value_or(true);
  if (config.webcam_shape) s.webcam_shape = *config.webcam_shape;
  if (config.webcam_size) s.webcam_size = *config.webcam_size;
  if (config.webcam_position_x) s.webcam_x = *config.webcam_position_x;
  if (config.webcam_position_y) s.webcam_y = *config.webcam_position_y;
  s.webcam_border_enabled = config.webcam_border_enabled.value_or(true);
  if (config.webcam_border_color) s.webcam_border_color = *config.webcam_border_color;
  if (config.webcam_border_width) s.webcam_border_width = *config.webcam_border_width;
  s.webcam_float3d = config.webcam_float_3d.value_or(false);
  s.show_keystrokes = config.show_keystrokes.value_or(true);
  return s;
}

}  // namespace tavlet::exporter
