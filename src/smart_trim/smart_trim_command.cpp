/*
 * Runs the smart-trim command for one session folder. It lays the caller's arguments over the
 * default parameters, repairs WAV headers unless the folder is being recorded into, and streams
 * the audio into a WindowLoudness through an AudioSink, trying the session mix first and FFmpeg
 * second. Mouse clicks and moves come from tracking_events.json through a streaming JSON walk.
 * segments_from_windows then turns the window verdicts and mouse samples into segments. Cut
 * segments become named cuts tagged by mouse activity, with totals, and a safeguard drops every
 * cut when nearly the whole recording would be trimmed.
 */
#include "smart_trim/smart_trim_command.h"

#include <cmath>
#include <limits>

#include <simdjson.h>

#include "audio/wav_stream.h"
#include "base/json_text.h"
#include "base/log.h"
#include "base/path_text.h"
#include "platform/regular_file.h"
#include "smart_trim/audio_loading.h"

namespace tavlet::smart_trim {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"SmartTrim"};

std::string forward_slashes(std::string text) { return with_forward_slashes(text); }

}  // namespace

uint64_t to_millis(double value) {
  // NaN, zero and negative values (including -0.0) all give 0.
  if (std::isnan(value) || value <= 0) return 0;
  const double rounded = std::round(value);
  // The literal is the largest uint64_t, which as a double rounds up to 2^64, so any rounded value
  // that could not be converted without overflow is clamped here instead.
  if (rounded >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(rounded);
}

namespace {

namespace od = simdjson::ondemand;

// A non-negative JSON integer (no fraction, no exponent).
std::optional<uint64_t> unsigned_integer(od::value value) {
  od::number_type type;
  if (value.get_number_type().get(type)) return std::nullopt;
  // A number too large for int64_t is typed unsigned_integer and read as uint64 here; any other
  // type (a fraction, an exponent, a still larger integer) gives nothing.
  if (type == od::number_type::unsigned_integer) return value.get_uint64().value_unsafe();
  if (type != od::number_type::signed_integer) return std::nullopt;
  const int64_t v = value.get_int64().value_unsafe();
  // Negative integers give nothing rather than wrapping around.
  return v >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(v)) : std::nullopt;
}

// A JSON integer within the signed 64-bit range, its lower 32 bits; else 0.
int32_t coordinate(od::value value) {
  od::number_type type;
  if (value.get_number_type().get(type) || type != od::number_type::signed_integer) return 0;
  // Keeps the low 32 bits: 4294967297 becomes 1 and -1 stays -1; numbers typed unsigned (above the
  // int64 range) and non-integers give 0.
  return static_cast<int32_t>(static_cast<uint32_t>(value.get_int64().value_unsafe()));
}

std::optional<std::string_view> text_of(od::value value) {
  std::string_view text;
  if (value.get_string().get(text)) return std::nullopt;
  return text;
}

// The clicks and moves of a tracking file, read as it is walked: an
// eight-hour file is never held as a tree. Nothing when it is not a JSON
// array; a damaged value inside an event that is not read (a ratio) goes
// unnoticed, which costs nothing but that event's own data.
std::optional<std::vector<MouseActivitySample>> walk_tracking(simdjson::padded_string_view text) {
  od::parser parser;
  od::document doc;
  od::array events;
  // A parse error or a root that is not an array yields nothing, which the caller treats as no
  // mouse activity at all.
  if (parser.iterate(text).get(doc) || doc.get_array().get(events)) return std::nullopt;
  std::vector<MouseActivitySample> samples;
  for (auto item : events) {
    od::value element;
    od::json_type element_type;
    // An error reading any element fails the whole file, while elements that are not objects are
    // only skipped.
    if (item.get(element) || element.type().get(element_type)) return std::nullopt;
    if (element_type != od::json_type::object) continue;
    MouseActivitySample sample;
    std::string_view kind;
    bool pressed_action = false;
    for (auto field : element.get_object()) {
      std::string_view key;
      od::value value;
      // Keys are unescaped before comparison, so an escaped spelling of a field name still
      // matches.
      if (field.unescaped_key().get(key) || field.value().get(value)) return std::nullopt;
      if (key == "timestamp_ms") {
        // A missing, negative or fractional timestamp leaves the sample at time 0.
        sample.timestamp_ms = unsigned_integer(value).value_or(0);
        continue;
      }
      if (key != "event_type") continue;
      od::json_type type_kind;
      if (value.type().get(type_kind)) return std::nullopt;
      // A non-object event_type clears any kind read so far, so the event is dropped at the kind
      // check.
      if (type_kind != od::json_type::object) {
        kind = {};
        continue;
      }
      for (auto inner : value.get_object()) {
        std::string_view name;
        od::value v;
        if (inner.unescaped_key().get(name) || inner.value().get(v)) return std::nullopt;
        // A non-string type becomes empty and drops the event; x and y stay 0 when absent.
        if (name == "type") kind = text_of(v).value_or("");
        else if (name == "x") sample.x = coordinate(v);
        else if (name == "y") sample.y = coordinate(v);
        else if (name == "action") {
          const auto action = text_of(v);
          // Only the actions down and press count; any other value, or a non-string, leaves the
          // flag false.
          pressed_action = action && (*action == "down" || *action == "press");
        }
      }
    }
    // Only clicks and moves are kept, in file order; nothing here sorts them by time.
    if (kind != "click" && kind != "mouse_move") continue;
    // A press flag on a move is ignored: only click events can be pressed.
    sample.pressed = kind == "click" && pressed_action;
    samples.push_back(sample);
  }
  // Anything after the array makes the text no JSON at all.
  const char* rest = nullptr;
  // current_location succeeds only while unread text remains after the array, so trailing content
  // discards every sample.
  if (doc.current_location().get(rest) == simdjson::SUCCESS) return std::nullopt;
  return samples;
}

}  // namespace

std::vector<MouseActivitySample> mouse_samples_from_tracking(const std::string& text) {
  // The file is read with room for the parser's padding; a text without it is copied.
  std::optional<std::vector<MouseActivitySample>> samples;
  // run_smart_trim reads the file with SIMDJSON_PADDING spare capacity, so normally the string's
  // own buffer is parsed without a copy.
  if (text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING) {
    samples = walk_tracking(simdjson::padded_string_view(text.data(), text.size(), text.capacity()));
  } else {
    const simdjson::padded_string padded(text);
    samples = walk_tracking(padded);
  }
  // A rejected file gives an empty vector, the same as a session without tracking.
  return samples ? std::move(*samples) : std::vector<MouseActivitySample>{};
}

// Cut fields use camelCase keys while the totals keep snake_case; ordered_json writes keys in this
// insertion order.
nlohmann::ordered_json to_json(const SmartTrimResult& result) {
  nlohmann::ordered_json cuts = nlohmann::ordered_json::array();
  for (const auto& cut : result.cuts) {
    nlohmann::ordered_json c;
    c["id"] = cut.id;
    c["startMs"] = cut.start_ms;
    c["endMs"] = cut.end_ms;
    c["cutType"] = cut.cut_type;
    cuts.push_back(std::move(c));
  }
  nlohmann::ordered_json out;
  out["cuts"] = std::move(cuts);
  out["total_trimmed_ms"] = result.total_trimmed_ms;
  out["total_accelerated_ms"] = result.total_accelerated_ms;
  out["segments_count"] = result.segments_count;
  return out;
}

Result<SmartTrimResult> run_smart_trim(const SmartTrimArgs& args, const SmartTrimContext& context) {
  // An explicit dir_path wins, then the current session, then the projects root with its
  // separators turned to '/'.
  const std::string folder_text = args.dir_path ? *args.dir_path
                                  : context.current_session_dir ? *context.current_session_dir
                                                                : forward_slashes(context.projects_root);
  const fs::path folder(folder_text);
  std::error_code ec;
  // A filesystem error during the check is treated the same as a missing folder.
  if (!fs::exists(folder, ec)) return fail("Session directory does not exist: {}", folder_text);

  SmartTrimParams params;
  if (args.silence_threshold_db) params.silence_threshold_db = *args.silence_threshold_db;
  if (args.min_silence_duration_ms) params.min_silence_duration_ms = to_millis(*args.min_silence_duration_ms);
  if (args.padding_before_ms) params.padding_before_ms = to_millis(*args.padding_before_ms);
  if (args.padding_after_ms) params.padding_after_ms = to_millis(*args.padding_after_ms);
  if (args.mouse_speed_threshold_px_per_sec) params.mouse_speed_threshold_px_per_sec = *args.mouse_speed_threshold_px_per_sec;
  if (args.acceleration_factor) params.acceleration_factor = *args.acceleration_factor;
  if (args.cut_active_mouse_silence) params.cut_active_mouse_silence = *args.cut_active_mouse_silence;

  // The windows are measured as the audio streams in, whatever its length.
  std::optional<WindowLoudness> loudness;
  // The first callback creates the analyzer once the rate and channels are known and the second
  // feeds it, so values must not arrive before the format.
  const AudioSink sink{
      [&](uint32_t rate_hz, uint16_t channels) { loudness.emplace(rate_hz, channels, params); },
      [&](std::span<const int16_t> values) { loudness->push(values); },
  };
  // A track a recording still writes has a header a second behind: leave it.
  const bool recording_here = context.is_recording_into && context.is_recording_into(folder_text);
  // The repair runs only for a session that is not the live recording's, and for each of the two
  // tracks independently.
  if (!recording_here) {
    for (const char* name : {"mic_track.wav", "system_audio_track.wav"}) {
      if (audio::repair_wav_sizes_in_place(folder / name)) {
        kLog.info("Successfully recovered ill-formed WAV header: {}", (folder / name).string());
      }
    }
  }
  // The session's own tracks are tried first. Only when they give nothing is a single source
  // chosen and decoded by FFmpeg; having no source at all gives an empty result, not an error.
  std::optional<StreamedAudio> streamed = stream_session_mix(folder, sink);
  if (!streamed) {
    const auto source = choose_audio_source(folder);
    if (!source) return SmartTrimResult{};
    streamed = stream_with_ffmpeg(*source, context.ffmpeg_path, sink);
  }
  // No frames, a zero duration or a format callback that never ran all give an empty result.
  if (!streamed || streamed->frames == 0 || streamed->total_ms() == 0 || !loudness) return SmartTrimResult{};
  const uint64_t total_ms = streamed->total_ms();
  // When a window holds no frame the verdict list stays empty and finish is never called.
  const std::vector<uint8_t> voice = loudness->usable() ? loudness->finish() : std::vector<uint8_t>{};

  std::vector<MouseActivitySample> mouse;
  // When the read gives nothing, mouse stays empty and every cut is tagged dead_silence.
  if (auto text = platform::read_regular_file(folder / "tracking_events.json", platform::kDocumentMaxBytes,
                                              simdjson::SIMDJSON_PADDING)) {
    mouse = mouse_samples_from_tracking(*text);
  }

  const auto segments = segments_from_windows(voice, total_ms, mouse, params);
  SmartTrimResult result;
  // segments_count counts every segment, keeps and accelerations included, not only cuts.
  result.segments_count = segments.size();
  for (size_t i = 0; i < segments.size(); ++i) {
    const TrimSegment& s = segments[i];
    if (s.kind == TrimSegmentKind::Accelerate) result.total_accelerated_ms += s.length_ms();
    // Only Cut segments become cuts; Accelerate lengths go to their own total.
    if (s.kind != TrimSegmentKind::Cut) continue;
    result.total_trimmed_ms += s.length_ms();
    // A cut is tagged mouse_silence when the mouse was pressed, or moved faster than the same
    // speed threshold, during it.
    const bool active = mouse_active_between(mouse, s.start_ms, s.end_ms, params.mouse_speed_threshold_px_per_sec);
    // The id joins the start with the segment's index among all segments: a cut starting at 1200
    // ms as segment 3 is smart_cut_1200_3, so ids stay distinct even when starts are equal.
    result.cuts.push_back({"smart_cut_" + std::to_string(s.start_ms) + "_" + std::to_string(i), s.start_ms, s.end_ms,
                           active ? "mouse_silence" : "dead_silence"});
  }
  // Applies only above 3 s. With a total of 10000 ms the limit is 10000 x 96 / 100 = 9600, so 9600
  // ms trimmed triggers it and 9599 does not.
  if (total_ms > 3000 && result.total_trimmed_ms >= total_ms * 96 / 100) {
    kLog.info("Safeguard triggered: recording appears entirely silent ({}/{} ms). Aborting cuts.",
              result.total_trimmed_ms, total_ms);
    // Every cut and both totals are dropped, but the segment count is kept.
    return SmartTrimResult{{}, 0, 0, result.segments_count};
  }
  return result;
}

}  // namespace tavlet::smart_trim
