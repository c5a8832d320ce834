/*
 * Reads the export settings records from JSON and formats one of them as debug text. Each record
 * type has a constant table of fields, built with the REQ and OPT macros. The public read_*
 * functions pass their table and a type name to jr::record. The *_list helpers reuse those readers
 * for nested arrays, so a config's mouse samples, zoom keyframes and cuts go through the same
 * field tables. The tables are built once and only ever read.
 */
#include "encoder/export_records.h"

#include <array>

#include <fmt/format.h>

#include "encoder/export_json_read.h"

namespace tavlet::encoder {
namespace {

namespace jr = json_read;
using Json = nlohmann::json;

// Stores a read value into a member, or passes the failure on.
template <class T, class U>
Status put(Result<T> got, U& member) {
  // On failure the member is left untouched and the error is returned unchanged, so jr::record
  // stops at this field.
  if (!got) return std::unexpected(std::move(got.error()));
  member = std::move(*got);
  return ok();
}

template <class T, class Reader>
Status put_opt(const Json& v, std::optional<T>& member, Reader read) {
  // A JSON null yields an empty optional, so an explicit null and a missing key both leave the
  // member absent.
  return put(jr::optional<T>(v, read), member);
}

// #name turns the member name into the JSON key, so keys must match member spelling exactly. The
// lambda captures nothing, so it converts to the plain function pointer that Field::read requires.
#define REQ(Rec, name, reader) \
  jr::Field<Rec>{#name, true, [](const Json& v, Rec& r) { return put(reader(v), r.name); }}
#define OPT(Rec, name, T, reader) \
  jr::Field<Rec>{#name, false, [](const Json& v, Rec& r) { return put_opt<T>(v, r.name, reader); }}

// Table order sets the array form's positions and which missing required field is reported first.
// Reordering entries changes both.
const auto kMouseSampleFields = std::to_array<jr::Field<MouseSample>>({
    REQ(MouseSample, timestamp_ms, jr::f64),
    REQ(MouseSample, x, jr::f32),
    REQ(MouseSample, y, jr::f32),
    REQ(MouseSample, is_click, jr::boolean),
    OPT(MouseSample, click_type, std::string, jr::text),
});

const auto kZoomKeyframeFields = std::to_array<jr::Field<ZoomKeyframe>>({
    REQ(ZoomKeyframe, start_ms, jr::f64),
    REQ(ZoomKeyframe, end_ms, jr::f64),
    REQ(ZoomKeyframe, target_x, jr::f32),
    REQ(ZoomKeyframe, target_y, jr::f32),
    REQ(ZoomKeyframe, target_scale, jr::f32),
});

// lenient_ms accepts any number for cut times; for example, -3 reads as 0 and 2.5 reads as 3.
const auto kCutRegionFields = std::to_array<jr::Field<CutRegion>>({
    REQ(CutRegion, start_ms, jr::lenient_ms),
    REQ(CutRegion, end_ms, jr::lenient_ms),
});

// A non-array fails with "a sequence", and the first element that fails stops the whole list with
// its own error.
Result<std::vector<MouseSample>> mouse_list(const Json& v) {
  return jr::list<MouseSample>(v, read_mouse_sample);
}
Result<std::vector<ZoomKeyframe>> zoom_list(const Json& v) {
  return jr::list<ZoomKeyframe>(v, read_zoom_keyframe);
}
Result<std::vector<CutRegion>> cut_list(const Json& v) {
  return jr::list<CutRegion>(v, read_cut_region);
}
Result<std::vector<std::string>> text_list(const Json& v) {
  return jr::list<std::string>(v, jr::text);
}

using OEC = OfflineExportConfig;
// In this record the two times are read with lenient_ms, so 1.5 becomes 2. ExportConfig reads the
// same keys with strict u64 and rejects 1.5.
const auto kOfflineExportConfigFields = std::to_array<jr::Field<OEC>>({
    REQ(OEC, session_dir, jr::text),
    REQ(OEC, input_audio_path, jr::text),
    REQ(OEC, output_path, jr::text),
    REQ(OEC, resolution, jr::text),
    REQ(OEC, fps, jr::u32),
    REQ(OEC, in_time_ms, jr::lenient_ms),
    REQ(OEC, out_time_ms, jr::lenient_ms),
    OPT(OEC, enhance_audio, bool, jr::boolean),
    OPT(OEC, noise_reduction, uint32_t, jr::u32),
    OPT(OEC, volume_boost, uint32_t, jr::u32),
    OPT(OEC, mouse_samples, std::vector<MouseSample>, mouse_list),
    OPT(OEC, zoom_keyframes, std::vector<ZoomKeyframe>, zoom_list),
    OPT(OEC, cuts, std::vector<CutRegion>, cut_list),
    OPT(OEC, bg_type, std::string, jr::text),
    OPT(OEC, background_gradient, std::string, jr::text),
    OPT(OEC, solid_color, std::string, jr::text),
    OPT(OEC, custom_gradient_colors, std::vector<std::string>, text_list),
    OPT(OEC, padding, uint32_t, jr::u32),
    OPT(OEC, border_radius, uint32_t, jr::u32),
    OPT(OEC, shadow_blur, uint32_t, jr::u32),
    OPT(OEC, cursor_style, std::string, jr::text),
    OPT(OEC, cursor_size, uint32_t, jr::u32),
    OPT(OEC, webcam_shape, std::string, jr::text),
    OPT(OEC, webcam_size, uint32_t, jr::u32),
    OPT(OEC, webcam_position_x, float, jr::f32),
    OPT(OEC, webcam_position_y, float, jr::f32),
    OPT(OEC, show_webcam, bool, jr::boolean),
    OPT(OEC, hide_taskbar, bool, jr::boolean),
    OPT(OEC, taskbar_height, uint32_t, jr::u32),
    OPT(OEC, webcam_border_enabled, bool, jr::boolean),
    OPT(OEC, webcam_border_color, std::string, jr::text),
    OPT(OEC, webcam_border_width, uint32_t, jr::u32),
    OPT(OEC, webcam_float_3d, bool, jr::boolean),
    OPT(OEC, click_effect_enabled, bool, jr::boolean),
    OPT(OEC, click_effect_style, std::string, jr::text),
    OPT(OEC, click_effect_color, std::string, jr::text),
    OPT(OEC, click_effect_size, uint32_t, jr::u32),
    OPT(OEC, click_effect_duration_ms, uint32_t, jr::u32),
});
// The array form expects exactly this many elements, so adding or removing a field means updating
// this count.
static_assert(kOfflineExportConfigFields.size() == 38);

// This table is positional too: an array form must hold all eleven values in this order.
const auto kExportConfigFields = std::to_array<jr::Field<ExportConfig>>({
    REQ(ExportConfig, input_video_path, jr::text),
    REQ(ExportConfig, input_audio_path, jr::text),
    REQ(ExportConfig, output_path, jr::text),
    REQ(ExportConfig, resolution, jr::text),
    REQ(ExportConfig, fps, jr::u32),
    REQ(ExportConfig, format, jr::text),
    REQ(ExportConfig, in_time_ms, jr::u64),
    REQ(ExportConfig, out_time_ms, jr::u64),
    OPT(ExportConfig, enhance_audio, bool, jr::boolean),
    OPT(ExportConfig, noise_reduction, uint32_t, jr::u32),
    OPT(ExportConfig, volume_boost, uint32_t, jr::u32),
});

#undef REQ
#undef OPT

std::string debug_quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\u{{{:x}}}", c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

template <class T>
std::string debug_optional(const std::optional<T>& v) {
  // A value prints as Some(5) and an absent one as None.
  return v ? fmt::format("Some({})", *v) : std::string{"None"};
}

}  // namespace

Result<MouseSample> read_mouse_sample(const Json& value) {
  return jr::record<MouseSample>(value, kMouseSampleFields, "struct MouseSample");
}
Result<ZoomKeyframe> read_zoom_keyframe(const Json& value) {
  return jr::record<ZoomKeyframe>(value, kZoomKeyframeFields, "struct ZoomKeyframe");
}
Result<CutRegion> read_cut_region(const Json& value) {
  return jr::record<CutRegion>(value, kCutRegionFields, "struct CutRegion");
}
// The type name appears in wrong-type failures and in the failure for an array that is too short.
Result<OfflineExportConfig> read_offline_export_config(const Json& value) {
  return jr::record<OEC>(value, kOfflineExportConfigFields, "struct OfflineExportConfig");
}
Result<ExportConfig> read_export_config(const Json& value) {
  return jr::record<ExportConfig>(value, kExportConfigFields, "struct ExportConfig");
}

// String members go through debug_quoted and optionals through debug_optional; plain numbers print
// as they are, all in one line.
std::string debug_text(const ExportConfig& c) {
  return fmt::format(
      "ExportConfig {{ input_video_path: {}, input_audio_path: {}, output_path: {}, "
      "resolution: {}, fps: {}, format: {}, in_time_ms: {}, out_time_ms: {}, "
      "enhance_audio: {}, noise_reduction: {}, volume_boost: {} }}",
      debug_quoted(c.input_video_path), debug_quoted(c.input_audio_path),
      debug_quoted(c.output_path), debug_quoted(c.resolution), c.fps, debug_quoted(c.format),
      c.in_time_ms, c.out_time_ms, debug_optional(c.enhance_audio),
      debug_optional(c.noise_reduction), debug_optional(c.volume_boost));
}

}  // namespace tavlet::encoder
