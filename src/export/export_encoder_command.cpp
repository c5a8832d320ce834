#include "export/export_encoder_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "export/export_webcam_overlay.h"
#include "platform/regular_file.h"
#include "tools/ffmpeg_args.h"
#include "tools/media_probe.h"

namespace tavlet::exporter {
namespace fs = std::filesystem;
namespace {

std::optional<nlohmann::json> read_manifest(const std::string& session_dir) {
  auto text = platform::read_regular_file(session_dir + "/capture_manifest.json", platform::kSmallJsonMaxBytes);
  if (!text) return std::nullopt;
  auto doc = parse_json(*text);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

std::optional<double> non_negative_ms(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return double(v.get<uint64_t>());
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return double(v.get<int64_t>());
  return std::nullopt;
}

bool write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Webcam pause removal on the input's own time line: frames inside a pause are
// dropped and later frames move back by the pauses before them, then the
// stream is placed at `shift_s` on the output time line. Frames before the
// output start are dropped.
std::string pause_filter(const WebcamTimeline& cam, double shift_s) {
  std::string keep, moved;
  for (auto [a, b] : cam.pauses_s) {
    if (b <= a) continue;
    if (!keep.empty()) keep += '+';
    keep += fmt::format("gte(t,{:.3f})*lt(t,{:.3f})", a, b);
    moved += fmt::format("-gte(T,{:.3f})*{:.3f}", b, b - a);
  }
  if (keep.empty()) return {};
  return fmt::format("select='not({})',setpts='(T{}{:+.3f})/TB',select='gte(t,0)',", keep, moved,
                     shift_s);
}

}  // namespace

double manifest_webcam_delay_ms(const std::string& session_dir) {
  auto doc = read_manifest(session_dir);
  if (!doc || !doc->is_object()) return 0;
  auto it = doc->find("webcam_delay_ms");
  if (it == doc->end()) return 0;
  return non_negative_ms(*it).value_or(0);
}

std::vector<std::pair<double, double>> manifest_webcam_pauses_s(const std::string& session_dir) {
  std::vector<std::pair<double, double>> out;
  auto doc = read_manifest(session_dir);
  if (!doc || !doc->is_object()) return out;
  auto it = doc->find("webcam_pauses_ms");
  if (it == doc->end() || !it->is_array()) return out;
  for (const auto& p : *it) {
    std::optional<double> a, b;
    if (p.is_object() && p.contains("start_ms") && p.contains("end_ms")) {
      a = non_negative_ms(p["start_ms"]);
      b = non_negative_ms(p["end_ms"]);
    } else if (p.is_array() && p.size() == 2) {
      a = non_negative_ms(p[0]);
      b = non_negative_ms(p[1]);
    }
    if (a && b && *b > *a) out.emplace_back(*a / 1000.0, *b / 1000.0);
  }
  std::sort(out.begin(), out.end());
  return out;
}

double webcam_offset_s(double delay_ms, std::optional<double> screen, std::optional<double> cam) {
  if (screen && cam && *screen > *cam && *screen - *cam <= 5.0) {
    const double offset = *screen - *cam;
    fmt::print("[OfflineExport] Ground-truth AV sync: screen={:.3f}s, cam={:.3f}s -> offset={:.3f}s\n",
               *screen, *cam, offset);
    return offset;
  }
  const double offset = std::clamp(delay_ms / 1000.0, 0.0, 2.5);
  fmt::print("[OfflineExport] Fallback AV sync from manifest: offset={:.3f}s\n", offset);
  return offset;
}

bool webcam_used(const OfflineExportConfig& c) {
  if (!c.show_webcam.value_or(true)) return false;
  std::error_code ec;
  const auto size = fs::file_size(c.session_dir + "/raw_webcam.mp4", ec);
  return !ec && size > 1024;
}

std::string build_cut_select_filter(const OfflineExportConfig& c, uint32_t fps, double start_s) {
  const std::string terms = cut_select_terms(c.cuts, c.in_time_ms);
  if (terms.empty()) return {};
  const double keep_at = start_s - cut_seconds_before(c.cuts, c.in_time_ms, start_s);
  const std::string start = keep_at > 0.0005 ? fmt::format("+{:.3f}/TB", keep_at) : "";
  return fmt::format("fps={},select='not({})',setpts=N/FRAME_RATE/TB{},", fps, terms, start);
}

std::vector<std::string> encoder_video_options(const std::string& name) {
  if (name == "h264_nvenc")
    return {"-preset", "p5", "-tune", "hq", "-rc", "vbr", "-cq", "19", "-b:v", "0", "-pix_fmt", "yuv420p"};
  if (name == "h264_amf")
    return {"-quality", "balanced", "-rc", "cqp", "-qp_i", "20", "-qp_p", "22", "-pix_fmt", "yuv420p"};
  if (name == "h264_qsv")
    return {"-preset", "medium", "-global_quality", "20", "-pix_fmt", "yuv420p"};
  return {"-preset", "veryfast", "-crf", "20", "-threads", "0", "-pix_fmt", "yuv420p"};
}

std::vector<std::string> build_encoder_command(const EncoderCommandInputs& in) {
  std::optional<WebcamTimeline> cam;
  if (webcam_used(*in.config)) {
    const std::string dir = in.config->session_dir;
    WebcamTimeline t;
    t.offset_s = webcam_offset_s(manifest_webcam_delay_ms(dir),
                                 tools::probe_video_stream_with(in.ffprobe_path, dir + "/raw_screen.mp4"),
                                 tools::probe_video_stream_with(in.ffprobe_path, dir + "/raw_webcam.mp4"));
    t.pauses_s = manifest_webcam_pauses_s(dir);
    cam = t;
  }
  return build_encoder_command(in, cam);
}

std::vector<std::string> build_encoder_command(const EncoderCommandInputs& in,
                                               const std::optional<WebcamTimeline>& cam) {
  const OfflineExportConfig& c = *in.config;
  std::vector<std::string> a = {"-y", "-hide_banner", "-loglevel", "error", "-f", "rawvideo",
                                "-pix_fmt", "yuv420p", "-s",
                                fmt::format("{}x{}", in.work.width, in.work.height),
                                "-framerate", fmt::format("{}", in.fps), "-i", "-"};
  const double in_s = double(c.in_time_ms) / 1000.0;
  const bool has_range = c.out_time_ms > c.in_time_ms;
  const double range_s = has_range ? double(c.out_time_ms - c.in_time_ms) / 1000.0 : 0.0;

  std::string pre_filter;
  double cam_start_s = 0;
  if (cam) {
    // Output time u = screen time - in; a webcam frame at file time T shows at
    // T + offset - in. Seek into the webcam only past the part before `in`.
    const double offset = cam->offset_s > 0.03 ? cam->offset_s : 0.0;
    if (cam->pauses_s.empty()) {
      const double itsoffset = std::max(0.0, offset - in_s);
      const double seek = std::max(0.0, in_s - offset);
      if (itsoffset >= 0.0005) a.insert(a.end(), {"-itsoffset", seconds_text(itsoffset)});
      if (seek >= 0.0005) a.insert(a.end(), {"-ss", seconds_text(seek)});
      if (has_range) a.insert(a.end(), {"-t", seconds_text(range_s)});
      cam_start_s = itsoffset;
    } else {
      pre_filter = pause_filter(*cam, offset - in_s);
      cam_start_s = std::max(0.0, offset - in_s);
    }
    a.insert(a.end(), {"-i", tools::ffmpeg_file_arg(c.session_dir + "/raw_webcam.mp4")});
  }
  for (const auto& track : in.audio.tracks) {
    if (c.in_time_ms != 0) a.insert(a.end(), {"-ss", seconds_text(in_s)});
    if (has_range) a.insert(a.end(), {"-t", seconds_text(range_s)});
    a.insert(a.end(), {"-i", tools::ffmpeg_file_arg(track)});
  }
  a.insert(a.end(), {"-c:v", in.encoder_name});
  for (auto& o : encoder_video_options(in.encoder_name)) a.push_back(std::move(o));

  std::string video_graph;
  if (cam) {
    WebcamGraphInputs w;
    w.config = &c;
    w.output_width = in.output.width;
    w.output_height = in.output.height;
    w.needs_upscale = in.needs_upscale;
    w.pre_filter = pre_filter;
    w.cut_filter = build_cut_select_filter(c, in.fps, cam_start_s);
    video_graph = build_webcam_graph(w);
  } else if (in.needs_upscale) {
    video_graph = fmt::format("[0:v]scale={}:{}:flags=bicubic[v_out]", in.output.width, in.output.height);
  }
  const std::string audio_graph = build_audio_graph(c, in.audio, cam ? 2 : 1);
  std::string graph = video_graph;
  if (!audio_graph.empty()) graph += (graph.empty() ? "" : ";") + audio_graph;
  if (!graph.empty()) {
    const std::string script = c.session_dir + "/_export_filter.txt";
    if (graph.size() > kInlineGraphLimitBytes && write_text_file(script, graph))
      a.insert(a.end(), {"-filter_complex_script", tools::ffmpeg_file_arg(script)});
    else
      a.insert(a.end(), {"-filter_complex", graph});
  }
  a.insert(a.end(), {"-map", video_graph.empty() ? "0:v:0" : "[v_out]"});
  if (!in.audio.tracks.empty())
    a.insert(a.end(), {"-c:a", "aac", "-b:a", "256k", "-ac", "2", "-map", "[a]"});
  else
    a.push_back("-an");
  // The container is named: the file being written need not end in ".mp4".
  a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4", tools::ffmpeg_file_arg(in.output_file)});
  return a;
}

}  // namespace tavlet::exporter
