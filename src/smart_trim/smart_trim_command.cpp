#include "smart_trim/smart_trim_command.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "base/json_text.h"
#include "base/log.h"
#include "platform/regular_file.h"
#include "smart_trim/audio_loading.h"

namespace tavlet::smart_trim {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"SmartTrim"};

bool has_wav_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".wav";
}

std::string forward_slashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

}  // namespace

uint64_t to_millis(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  const double rounded = std::round(value);
  if (rounded >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(rounded);
}

std::vector<MouseActivitySample> mouse_samples_from_tracking(const std::string& text) {
  std::vector<MouseActivitySample> samples;
  const auto parsed = parse_json(text);
  if (!parsed || !parsed->is_array()) return samples;
  const auto& events = *parsed;
  for (const auto& event : events) {
    if (!event.is_object()) continue;
    const auto type_it = event.find("event_type");
    if (type_it == event.end() || !type_it->is_object()) continue;
    const auto& kind = *type_it;
    const auto type = kind.value("type", nlohmann::json()).is_string() ? kind["type"].get<std::string>() : "";
    if (type != "click" && type != "mouse_move") continue;
    MouseActivitySample sample;
    if (auto ts = event.find("timestamp_ms"); ts != event.end() && ts->is_number_unsigned()) {
      sample.timestamp_ms = ts->get<uint64_t>();
    }
    auto coordinate = [&](const char* key) -> int32_t {
      auto it = kind.find(key);
      if (it == kind.end() || !it->is_number_integer()) return 0;
      // Within the 64-bit range; its lower 32 bits are kept.
      if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return 0;
      return static_cast<int32_t>(static_cast<uint32_t>(it->get<int64_t>()));
    };
    sample.x = coordinate("x");
    sample.y = coordinate("y");
    if (type == "click") {
      const auto action = kind.find("action");
      sample.pressed = action != kind.end() && action->is_string() &&
                       (action->get<std::string>() == "down" || action->get<std::string>() == "press");
    }
    samples.push_back(sample);
  }
  return samples;
}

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
  const std::string folder_text = args.dir_path ? *args.dir_path
                                  : context.current_session_dir ? *context.current_session_dir
                                                                : forward_slashes(context.projects_root);
  const fs::path folder(folder_text);
  std::error_code ec;
  if (!fs::exists(folder, ec)) return fail("Session directory does not exist: {}", folder_text);

  const auto source = choose_audio_source(folder);
  if (!source) return SmartTrimResult{};
  std::optional<LoadedAudio> audio;
  if (has_wav_extension(*source)) {
    const bool recording_here = context.is_recording_into && context.is_recording_into(folder_text);
    audio = load_wav(*source, !recording_here);
  }
  if (!audio) audio = load_with_ffmpeg(*source, context.ffmpeg_path);
  if (!audio || audio->samples.empty() || audio->total_ms() == 0) return SmartTrimResult{};
  const uint64_t total_ms = audio->total_ms();

  std::vector<MouseActivitySample> mouse;
  if (auto text = platform::read_regular_file(folder / "tracking_events.json", platform::kDocumentMaxBytes)) {
    mouse = mouse_samples_from_tracking(*text);
  }

  SmartTrimParams params;
  if (args.silence_threshold_db) params.silence_threshold_db = *args.silence_threshold_db;
  if (args.min_silence_duration_ms) params.min_silence_duration_ms = to_millis(*args.min_silence_duration_ms);
  if (args.padding_before_ms) params.padding_before_ms = to_millis(*args.padding_before_ms);
  if (args.padding_after_ms) params.padding_after_ms = to_millis(*args.padding_after_ms);
  if (args.mouse_speed_threshold_px_per_sec) params.mouse_speed_threshold_px_per_sec = *args.mouse_speed_threshold_px_per_sec;
  if (args.acceleration_factor) params.acceleration_factor = *args.acceleration_factor;
  if (args.cut_active_mouse_silence) params.cut_active_mouse_silence = *args.cut_active_mouse_silence;

  const auto segments =
      compute_trim_segments(audio->samples, audio->sample_rate_hz, audio->channels, total_ms, mouse, params);
  SmartTrimResult result;
  result.segments_count = segments.size();
  for (size_t i = 0; i < segments.size(); ++i) {
    const TrimSegment& s = segments[i];
    if (s.kind == TrimSegmentKind::Accelerate) result.total_accelerated_ms += s.length_ms();
    if (s.kind != TrimSegmentKind::Cut) continue;
    result.total_trimmed_ms += s.length_ms();
    const bool active = mouse_active_between(mouse, s.start_ms, s.end_ms, params.mouse_speed_threshold_px_per_sec);
    result.cuts.push_back({"smart_cut_" + std::to_string(s.start_ms) + "_" + std::to_string(i), s.start_ms, s.end_ms,
                           active ? "mouse_silence" : "dead_silence"});
  }
  if (total_ms > 3000 && result.total_trimmed_ms >= total_ms * 96 / 100) {
    kLog.info("Safeguard triggered: recording appears entirely silent ({}/{} ms). Aborting cuts.",
              result.total_trimmed_ms, total_ms);
    return SmartTrimResult{{}, 0, 0, result.segments_count};
  }
  return result;
}

}  // namespace tavlet::smart_trim
