/*
 * Holds the arithmetic that fixes an offline export's frame sizes, speed and cut timeline.
 * output_size_for and work_size_for choose the output frame and, when the source is smaller, a
 * work frame near the source's size; measure_real_duration finds how long the recording really
 * lasted from the session's audio tracks, timestamps.bin or tracking events, and
 * decide_speed_ratio compares that with the video stream's length. align_cuts_to_frames clips,
 * snaps and merges the cut list, whose result feeds total_cut_ms, net_frame_count and in_cut,
 * while cut_select_terms and cut_seconds_before take the raw cuts in seconds after the in point.
 */
#include "export/export_timing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "audio/wav_stream.h"
#include "base/json_text.h"
#include "platform/regular_file.h"
#include "tools/media_probe.h"

namespace tavlet::exporter {
namespace {

// An all-whitespace or empty view gives an empty view.
std::string_view trim(std::string_view s) {
  const auto* ws = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Accepts one leading '+' and rejects trailing text, overflow or nothing left; e.g. " 1920 " gives
// 1920, "19x" nothing.
std::optional<uint32_t> parse_u32(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Rounded half away from zero into a u64, saturating; negatives give 0.
uint64_t round_u64(double v) {
  // NaN also gives 0, since the comparison with 0 is false; e.g. 2.5 gives 3, -1 gives 0.
  const double r = std::round(v);
  if (!(r > 0)) return 0;
  if (r >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(r);
}

// Any read failure, including a file above kDocumentMaxBytes, gives nothing rather than an error.
std::optional<std::string> read_file(const std::string& path) {
  auto data = platform::read_regular_file(path, platform::kDocumentMaxBytes);
  if (!data) return std::nullopt;
  return std::move(*data);
}

}  // namespace

// Matched after trimming and lower-casing ASCII letters; e.g. " 4K " gives 3840x2160, and any
// unknown text gives 1920x1080.
FrameSize output_size_for(std::string_view resolution) {
  std::string r(trim(resolution));
  for (char& c : r) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (r == "2160p" || r == "4k") return {3840, 2160};
  if (r == "1440p" || r == "2k") return {2560, 1440};
  if (r == "720p") return {1280, 720};
  return {1920, 1080};
}

// e.g. 0 becomes 1 and 300 becomes 240.
uint32_t clamp_fps(uint32_t fps) { return std::clamp<uint32_t>(fps, 1, 240); }

// The scale that fits the source into the output; at 1 or below the work frame is the output
// itself. E.g. source 1280x720, output 1920x1080: scale 1.5, each side divided back gives
// 1280x720, which differs from the output, so the flag is true.
WorkSize work_size_for(FrameSize source, FrameSize output) {
  const double scale = std::min(double(output.width) / source.width,
                                double(output.height) / source.height);
  if (scale <= 1.0) return {output, false};
  auto side = [&](uint32_t out) {
    double r = std::round(out / scale);
    uint32_t v = r <= 0 ? 0 : r >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(r);
    // Each side is forced even and at least 16.
    v &= ~1u;
    return std::max<uint32_t>(v, 16);
  };
  FrameSize work{side(output.width), side(output.height)};
  return {work, work != output};
}

// Text after a second 'x' is ignored; e.g. "1920x1080x3" gives 1920x1080, while "0x720" or "1920"
// gives nothing.
std::optional<FrameSize> parse_source_size(std::string_view text) {
  text = trim(text);
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(x + 1);
  rest = rest.substr(0, rest.find('x'));
  auto w = parse_u32(text.substr(0, x));
  auto h = parse_u32(rest);
  if (!w || !h || *w == 0 || *h == 0) return std::nullopt;
  return FrameSize{*w, *h};
}

// timestamp_ms wins over timestamp in the same event; non-objects and non-numeric times are
// skipped, and an empty array gives nothing.
std::optional<double> max_tracking_timestamp_ms(const nlohmann::json& events) {
  if (!events.is_array()) return std::nullopt;
  std::optional<double> best;
  for (const auto& e : events) {
    if (!e.is_object()) continue;
    const nlohmann::json* v = nullptr;
    if (auto it = e.find("timestamp_ms"); it != e.end() && it->is_number()) v = &*it;
    else if (auto it2 = e.find("timestamp"); it2 != e.end() && it2->is_number()) v = &*it2;
    if (!v) continue;
    const double d = v->get<double>();
    if (!best || d > *best) best = d;
  }
  return best;
}

std::optional<uint64_t> recorded_track_duration_ms(const std::string& ffprobe, const std::string& path) {
  if (auto wav = audio::WavStream::open(path); wav && wav->sample_rate_hz() > 0) {
    // Truncating division; e.g. 96,000 frames at 48,000 Hz gives 2000 ms. An empty WAV gives
    // nothing instead of falling back to the probe.
    const uint64_t ms = wav->frame_count() * 1000 / wav->sample_rate_hz();
    if (ms == 0) return std::nullopt;
    return ms;
  }
  return tools::probe_format_duration_with(ffprobe, path);
}

std::optional<RealDuration> measure_real_duration(const std::string& session_dir,
                                                  const FormatDurationProbe& probe) {
  // The mic track is tried first; a track the probe cannot measure passes to the next one.
  for (const char* name : {"mic_track.wav", "system_audio_track.wav"}) {
    const std::string path = session_dir + "/" + name;
    // Only a regular file: opening a FIFO here would wait for a writer for good.
    if (!platform::regular_file_size(path, platform::kWavMaxBytes)) continue;
    if (auto ms = probe(path)) {
      if (*ms / 1000.0 >= 0.5) return RealDuration{*ms / 1000.0, "audio track"};
      break;  // this track decides the audio step even when short
    }
  }
  // The first and last 8-byte values are read as nanoseconds, and trailing bytes short of 8 are
  // ignored; e.g. 0 and 90,000,000,000 give 90 s. A last value below the first gives 0 and falls
  // through.
  if (auto data = read_file(session_dir + "/timestamps.bin"); data && data->size() >= 16) {
    uint64_t first = 0, last = 0;
    std::memcpy(&first, data->data(), 8);
    std::memcpy(&last, data->data() + (data->size() / 8 - 1) * 8, 8);  // host is little-endian
    const double s = last >= first ? double(last - first) / 1e9 : 0.0;
    if (s >= 0.5) return RealDuration{s, "timestamps.bin"};
  }
  // The largest event time counts as the duration from zero.
  if (auto text = read_file(session_dir + "/tracking_events.json")) {
    if (auto doc = parse_json(*text)) {
      if (auto ms = max_tracking_timestamp_ms(*doc); ms && *ms / 1000.0 >= 0.5)
        return RealDuration{*ms / 1000.0, "tracking_events.json"};
    }
  }
  return std::nullopt;
}

std::optional<double> decide_speed_ratio(const std::optional<RealDuration>& real,
                                         std::optional<double> video) {
  if (!real || !video) return std::nullopt;
  if (real->seconds < 0.5 || *video < 0.5) return std::nullopt;
  // e.g. 63 s real against 60 s of video gives 1.05 and is returned; 60.6 s gives 1.01 and no
  // correction.
  const double ratio = real->seconds / *video;
  if (std::abs(ratio - 1.0) > 0.02) {
    fmt::print(
        "[OfflineExport] Speed correction (via {}): real={:.3f}s  video_stream={:.3f}s  "
        "ratio={:.4f}  -> applying setpts={:.4f}*PTS\n",
        real->source, real->seconds, *video, ratio, ratio);
    return ratio;
  }
  fmt::print(
      "[OfflineExport] Speed correction (via {}): real={:.3f}s  video_stream={:.3f}s  "
      "ratio={:.4f}  -> within 2%, no correction\n",
      real->source, real->seconds, *video, ratio);
  return std::nullopt;
}

std::vector<CutRegion> align_cuts_to_frames(const std::vector<CutRegion>& cuts,
                                            uint64_t in_ms, uint64_t out_ms, uint32_t fps) {
  const double f = 1000.0 / std::max<uint32_t>(fps, 1);
  // Rounds to a whole frame, then to a whole millisecond; at 30 fps, 1010 ms is 30.3 frames, so 30
  // frames, so 1000 ms.
  auto snap = [&](uint64_t x) { return round_u64(std::round(std::round(double(x) / f) * f)); };
  std::vector<CutRegion> kept;
  for (const CutRegion& c : cuts) {
    uint64_t s = c.start_ms, e = c.end_ms;
    if (s >= e || e <= in_ms) continue;
    // When out_ms is not after in_ms, cuts are only clipped at the start.
    if (out_ms > in_ms) {
      if (s >= out_ms) continue;
      e = std::min(e, out_ms);
    }
    s = std::max(s, in_ms);
    if (s >= e) continue;
    CutRegion snapped{snap(s), snap(e)};
    if (snapped.start_ms < snapped.end_ms) kept.push_back(snapped);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const CutRegion& a, const CutRegion& b) { return a.start_ms < b.start_ms; });
  std::vector<CutRegion> merged;
  for (const CutRegion& c : kept) {
    // Touching ranges merge too; e.g. [1000,2000) and [2000,2500) become [1000,2500).
    if (!merged.empty() && c.start_ms <= merged.back().end_ms)
      merged.back().end_ms = std::max(merged.back().end_ms, c.end_ms);
    else
      merged.push_back(c);
  }
  return merged;
}

uint64_t total_cut_ms(const std::vector<CutRegion>& aligned) {
  uint64_t sum = 0;
  // Expects the merged, non-overlapping list so no span counts twice.
  for (const auto& c : aligned) sum += c.end_ms - c.start_ms;
  return sum;
}

uint64_t net_frame_count(uint64_t in_ms, uint64_t out_ms, uint64_t end_ms, uint64_t total_cut,
                         uint32_t fps) {
  // Without a valid out point, end_ms bounds the range; e.g. in 0, out 10000, 2000 ms cut at 30
  // fps gives 8 s and 240 frames.
  const uint64_t range = out_ms > in_ms ? out_ms - in_ms : (end_ms > in_ms ? end_ms - in_ms : 0);
  const uint64_t net = range > total_cut ? range - total_cut : 0;
  return round_u64(double(net) / 1000.0 * fps);
}

// Start inclusive, end exclusive, by a linear scan.
bool in_cut(const std::vector<CutRegion>& aligned, double t) {
  for (const auto& c : aligned)
    if (double(c.start_ms) <= t && t < double(c.end_ms)) return true;
  return false;
}

std::string seconds_text(double seconds) { return fmt::format("{:.3f}", seconds); }

}  // namespace tavlet::exporter

namespace tavlet::exporter {
namespace {
// Cut ranges after in_time_ms, in output seconds.
template <class Fn>
void for_each_cut_s(const std::optional<std::vector<CutRegion>>& cuts, uint64_t in_ms, Fn fn) {
  if (!cuts) return;
  for (const auto& c : *cuts) {
    if (c.end_ms <= in_ms) continue;
    // A cut reaching back past the in point starts at 0; e.g. in 5000 and cut [4000,7000) give 0
    // to 2.0 s.
    const double s = c.start_ms > in_ms ? double(c.start_ms - in_ms) / 1000.0 : 0.0;
    const double e = double(c.end_ms - in_ms) / 1000.0;
    if (e <= s) continue;
    fn(s, e);
  }
}
}  // namespace

// Each term is 1 inside its range and 0 outside, so the sum is non-zero inside any cut; no cuts
// gives an empty string.
std::string cut_select_terms(const std::optional<std::vector<CutRegion>>& cuts, uint64_t in_ms) {
  std::string out;
  for_each_cut_s(cuts, in_ms, [&](double s, double e) {
    if (!out.empty()) out += '+';
    out += fmt::format("gte(t,{:.3f})*lt(t,{:.3f})", s, e);
  });
  return out;
}

// Only the part of each cut before t_s counts; e.g. cuts 1–3 s and 5–6 s with t_s 4 give 2 s.
double cut_seconds_before(const std::optional<std::vector<CutRegion>>& cuts, uint64_t in_ms,
                          double t_s) {
  double sum = 0;
  for_each_cut_s(cuts, in_ms, [&](double s, double e) {
    if (s < t_s) sum += std::min(e, t_s) - s;
  });
  return sum;
}
}  // namespace tavlet::exporter
