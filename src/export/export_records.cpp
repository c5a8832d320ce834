/*
 * Describes, as constant tables, how each export record is read from JSON: each row pairs a member
 * pointer with its key and a FieldRule, and each public reader hands its record's table to
 * reader::read_record. The ValueReader specializations let list fields such as mouse_samples,
 * zoom_keyframes, motion_events or cuts read every element through those same readers. Millisecond
 * bounds of cuts and of the offline config pass through deserialize_lenient_ms, and aspect_ratio
 * through read_known_aspect_ratio. debug_text gives the one-line form of an ExportConfig.
 */
#include "export/export_records.h"

#include <array>

#include <fmt/format.h>

#include "compositor/looks.h"
#include "export/export_json_read.h"

namespace tavlet::exporter {
namespace {

using reader::field;
using reader::FieldRule;
using Json = reader::Json;

constexpr auto kReq = FieldRule::kRequired;
constexpr auto kOpt = FieldRule::kOptional;

using MS = MouseSample;
// Four keys are kRequired; click_type is kOpt, so a sample without it still reads with that member
// absent.
constexpr auto kMouseSampleFields = std::to_array<reader::Field<MS>>({
    field<&MS::timestamp_ms>("timestamp_ms", kReq),
    field<&MS::x>("x", kReq),
    field<&MS::y>("y", kReq),
    field<&MS::is_click>("is_click", kReq),
    field<&MS::click_type>("click_type", kOpt),
});
constexpr reader::RecordLayout<MS> kMouseSampleLayout{"MouseSample", kMouseSampleFields};

using ZK = ZoomKeyframe;
// follow_cursor uses kObjectOnly, the rule the offline config's preview keys use, instead of
// kRequired or kOpt.
constexpr auto kZoomKeyframeFields = std::to_array<reader::Field<ZK>>({
    field<&ZK::start_ms>("start_ms", kReq),
    field<&ZK::end_ms>("end_ms", kReq),
    field<&ZK::target_x>("target_x", kReq),
    field<&ZK::target_y>("target_y", kReq),
    field<&ZK::target_scale>("target_scale", kReq),
    field<&ZK::follow_cursor>("follow_cursor", FieldRule::kObjectOnly),
});
constexpr reader::RecordLayout<ZK> kZoomKeyframeLayout{"ZoomKeyframe", kZoomKeyframeFields};

using ME = MotionEventRecord;
// Only timestamp_ms is kRequired; the other five members use kDefaulted, a rule distinct from the
// kOpt of the other tables.
constexpr auto kMotionEventFields = std::to_array<reader::Field<ME>>({
    field<&ME::timestamp_ms>("timestamp_ms", kReq),
    field<&ME::x>("x", FieldRule::kDefaulted),
    field<&ME::y>("y", FieldRule::kDefaulted),
    field<&ME::click>("click", FieldRule::kDefaulted),
    field<&ME::key>("key", FieldRule::kDefaulted),
    field<&ME::shortcut>("shortcut", FieldRule::kDefaulted),
});
constexpr reader::RecordLayout<ME> kMotionEventLayout{"MotionEvent", kMotionEventFields};

// Both bounds go through deserialize_lenient_ms rather than the member's plain reader, the same as
// the offline config's in and out times and unlike ExportConfig's.
constexpr auto kCutRegionFields = std::to_array<reader::Field<CutRegion>>({
    field<&CutRegion::start_ms, deserialize_lenient_ms>("start_ms", kReq),
    field<&CutRegion::end_ms, deserialize_lenient_ms>("end_ms", kReq),
});
constexpr reader::RecordLayout<CutRegion> kCutRegionLayout{"CutRegion", kCutRegionFields};

}  // namespace
}  // namespace tavlet::exporter

// The list fields of the configs read their elements through these.
template <>
struct tavlet::reader::ValueReader<tavlet::exporter::MouseSample> {
  // Each specialization forwards to the record's public reader, so an element of a list field is
  // read with the same layout as a record read on its own.
  static auto read(const Json& v) { return tavlet::exporter::read_mouse_sample(v); }
};
template <>
struct tavlet::reader::ValueReader<tavlet::exporter::ZoomKeyframe> {
  static auto read(const Json& v) { return tavlet::exporter::read_zoom_keyframe(v); }
};
template <>
struct tavlet::reader::ValueReader<tavlet::exporter::MotionEventRecord> {
  static auto read(const Json& v) { return tavlet::exporter::read_motion_event(v); }
};
template <>
struct tavlet::reader::ValueReader<tavlet::exporter::CutRegion> {
  static auto read(const Json& v) { return tavlet::exporter::read_cut_region(v); }
};

namespace tavlet::exporter {
namespace {

// A frame shape the looks do not know is ignored like a key the request does
// not know: the export keeps its 16:9 frame.
Result<std::optional<std::string>> read_known_aspect_ratio(const Json& value) {
  // A non-string value, or a string missing from the looks' aspect_widths table, returns success
  // with an empty value, so the request reads on with aspect_ratio unset.
  if (!value.is_string()) return std::optional<std::string>{};
  // The reference is taken only after is_string has passed.
  const auto& text = value.get_ref<const std::string&>();
  if (!compositor::looks().aspect_widths.contains(text)) return std::optional<std::string>{};
  return std::optional<std::string>{text};
}

using OEC = OfflineExportConfig;
// Seven keys are required; the in and out times use the lenient millisecond reader, and the last
// four rows are the object-only preview keys counted by the static_assert below.
constexpr auto kOfflineExportConfigFields = std::to_array<reader::Field<OEC>>({
    field<&OEC::session_dir>("session_dir", kReq),
    field<&OEC::input_audio_path>("input_audio_path", kReq),
    field<&OEC::output_path>("output_path", kReq),
    field<&OEC::resolution>("resolution", kReq),
    field<&OEC::fps>("fps", kReq),
    field<&OEC::in_time_ms, deserialize_lenient_ms>("in_time_ms", kReq),
    field<&OEC::out_time_ms, deserialize_lenient_ms>("out_time_ms", kReq),
    field<&OEC::enhance_audio>("enhance_audio", kOpt),
    field<&OEC::noise_reduction>("noise_reduction", kOpt),
    field<&OEC::volume_boost>("volume_boost", kOpt),
    field<&OEC::mouse_samples>("mouse_samples", kOpt),
    field<&OEC::zoom_keyframes>("zoom_keyframes", kOpt),
    field<&OEC::cuts>("cuts", kOpt),
    field<&OEC::bg_type>("bg_type", kOpt),
    field<&OEC::background_gradient>("background_gradient", kOpt),
    field<&OEC::solid_color>("solid_color", kOpt),
    field<&OEC::custom_gradient_colors>("custom_gradient_colors", kOpt),
    field<&OEC::padding>("padding", kOpt),
    field<&OEC::border_radius>("border_radius", kOpt),
    field<&OEC::shadow_blur>("shadow_blur", kOpt),
    field<&OEC::cursor_style>("cursor_style", kOpt),
    field<&OEC::cursor_size>("cursor_size", kOpt),
    field<&OEC::webcam_shape>("webcam_shape", kOpt),
    field<&OEC::webcam_size>("webcam_size", kOpt),
    field<&OEC::webcam_position_x>("webcam_position_x", kOpt),
    field<&OEC::webcam_position_y>("webcam_position_y", kOpt),
    field<&OEC::show_webcam>("show_webcam", kOpt),
    field<&OEC::hide_taskbar>("hide_taskbar", kOpt),
    field<&OEC::taskbar_height>("taskbar_height", kOpt),
    field<&OEC::webcam_border_enabled>("webcam_border_enabled", kOpt),
    field<&OEC::webcam_border_color>("webcam_border_color", kOpt),
    field<&OEC::webcam_border_width>("webcam_border_width", kOpt),
    field<&OEC::webcam_float_3d>("webcam_float_3d", kOpt),
    field<&OEC::click_effect_enabled>("click_effect_enabled", kOpt),
    field<&OEC::click_effect_style>("click_effect_style", kOpt),
    field<&OEC::click_effect_color>("click_effect_color", kOpt),
    field<&OEC::click_effect_size>("click_effect_size", kOpt),
    field<&OEC::click_effect_duration_ms>("click_effect_duration_ms", kOpt),
    field<&OEC::aspect_ratio, read_known_aspect_ratio>("aspect_ratio", FieldRule::kObjectOnly),
    field<&OEC::show_keystrokes>("show_keystrokes", FieldRule::kObjectOnly),
    field<&OEC::motion_events>("motion_events", FieldRule::kObjectOnly),
    field<&OEC::untracked_ranges>("untracked_ranges", FieldRule::kObjectOnly),
});
// The preview's keys beyond the record's 38 are object-only: a value of the
// wrong type drops that key alone, not the whole request.
static_assert(kOfflineExportConfigFields.size() == 42);
// The name given here is the record name handed to read_record alongside the table.
constexpr reader::RecordLayout<OEC> kOfflineExportConfigLayout{"OfflineExportConfig",
                                                               kOfflineExportConfigFields};

using EC = ExportConfig;
// All eight keys before the audio options are required, and in_time_ms and out_time_ms use the
// plain reader, unlike the offline config.
constexpr auto kExportConfigFields = std::to_array<reader::Field<EC>>({
    field<&EC::input_video_path>("input_video_path", kReq),
    field<&EC::input_audio_path>("input_audio_path", kReq),
    field<&EC::output_path>("output_path", kReq),
    field<&EC::resolution>("resolution", kReq),
    field<&EC::fps>("fps", kReq),
    field<&EC::format>("format", kReq),
    field<&EC::in_time_ms>("in_time_ms", kReq),
    field<&EC::out_time_ms>("out_time_ms", kReq),
    field<&EC::enhance_audio>("enhance_audio", kOpt),
    field<&EC::noise_reduction>("noise_reduction", kOpt),
    field<&EC::volume_boost>("volume_boost", kOpt),
});
constexpr reader::RecordLayout<EC> kExportConfigLayout{"ExportConfig", kExportConfigFields};

// Mirrors the optional in debug text; e.g. enhance_audio set to true prints "Some(true)", an
// absent one "None".
template <class T>
std::string debug_optional(const std::optional<T>& v) {
  return v ? fmt::format("Some({})", *v) : std::string{"None"};
}

}  // namespace

// Each public reader is a single read_record call with its layout; the list fields of the configs
// reach these same functions through the ValueReader specializations.
Result<MouseSample> read_mouse_sample(const Json& value) {
  return reader::read_record(value, kMouseSampleLayout);
}
Result<ZoomKeyframe> read_zoom_keyframe(const Json& value) {
  return reader::read_record(value, kZoomKeyframeLayout);
}
Result<MotionEventRecord> read_motion_event(const Json& value) {
  return reader::read_record(value, kMotionEventLayout);
}
Result<CutRegion> read_cut_region(const Json& value) {
  return reader::read_record(value, kCutRegionLayout);
}
Result<OfflineExportConfig> read_offline_export_config(const Json& value) {
  return reader::read_record(value, kOfflineExportConfigLayout);
}
Result<ExportConfig> read_export_config(const Json& value) {
  return reader::read_record(value, kExportConfigLayout);
}

// Strings are printed through debug_quoted, numbers bare and optionals in Some/None form; the
// doubled braces are literal braces in fmt's format syntax.
std::string debug_text(const ExportConfig& c) {
  return fmt::format(
      "ExportConfig {{ input_video_path: {}, input_audio_path: {}, output_path: {}, "
      "resolution: {}, fps: {}, format: {}, in_time_ms: {}, out_time_ms: {}, "
      "enhance_audio: {}, noise_reduction: {}, volume_boost: {} }}",
      reader::debug_quoted(c.input_video_path), reader::debug_quoted(c.input_audio_path),
      reader::debug_quoted(c.output_path), reader::debug_quoted(c.resolution), c.fps, reader::debug_quoted(c.format),
      c.in_time_ms, c.out_time_ms, debug_optional(c.enhance_audio),
      debug_optional(c.noise_reduction), debug_optional(c.volume_boost));
}

}  // namespace tavlet::exporter
