/*
 * Assembles the export encoder's FFmpeg arguments. Input 0 is raw yuv420p frames at work size on
 * standard input. Each audio track follows as its own input, trimmed to the export range. Then
 * come the chosen encoder with its fixed options, one combined filter graph and an MP4 output. The
 * audio graph is built from input index 1 because input 0 is the frame pipe. The video map uses
 * the scaled label only when an upscale is needed.
 */
#include "export/export_encoder_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include "tools/ffmpeg_args.h"

namespace tavlet::exporter {
namespace fs = std::filesystem;
namespace {

bool write_text_file(const std::string& path, const std::string& text) {
  // trunc keeps a longer script from an earlier export from leaving stale text at the end.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  out.close();
  // This is checked after close so that a failed flush counts as failure; a false result makes the
  // caller pass the graph inline instead.
  return static_cast<bool>(out);
}

}  // namespace

std::vector<std::string> encoder_video_options(const std::string& name) {
  if (name == "h264_nvenc")
    return {"-preset", "p5", "-tune", "hq", "-rc", "vbr", "-cq", "19", "-b:v", "0", "-pix_fmt", "yuv420p"};
  if (name == "h264_amf")
    return {"-quality", "balanced", "-rc", "cqp", "-qp_i", "20", "-qp_p", "22", "-pix_fmt", "yuv420p"};
  if (name == "h264_qsv")
    return {"-preset", "medium", "-global_quality", "20", "-pix_fmt", "yuv420p"};
  // Any other name, libx264 included, gets the software options.
  return {"-preset", "veryfast", "-crf", "20", "-threads", "0", "-pix_fmt", "yuv420p"};
}

std::vector<std::string> build_encoder_command(const EncoderCommandInputs& in) {
  // config must be set, since it is dereferenced without a check.
  const OfflineExportConfig& c = *in.config;
  std::vector<std::string> a = {"-y", "-hide_banner", "-loglevel", "error", "-f", "rawvideo",
                                "-pix_fmt", "yuv420p", "-s",
                                fmt::format("{}x{}", in.work.width, in.work.height),
                                "-framerate", fmt::format("{}", in.fps), "-i", "-"};
  const double in_s = double(c.in_time_ms) / 1000.0;
  // An out time that is not after the in time means "to the end", so no -t is passed.
  const bool has_range = c.out_time_ms > c.in_time_ms;
  const double range_s = has_range ? double(c.out_time_ms - c.in_time_ms) / 1000.0 : 0.0;

  for (const auto& track : in.audio.tracks) {
    // -ss and -t placed before an -i apply only to that input, so in 1500 ms and out 4000 ms trim
    // each track to start at 1.5 s and last 2.5 s.
    if (c.in_time_ms != 0) a.insert(a.end(), {"-ss", seconds_text(in_s)});
    if (has_range) a.insert(a.end(), {"-t", seconds_text(range_s)});
    a.insert(a.end(), {"-i", tools::ffmpeg_file_arg(track)});
  }
  a.insert(a.end(), {"-c:v", in.encoder_name});
  for (auto& o : encoder_video_options(in.encoder_name)) a.push_back(std::move(o));
  // The frames are composed with the BT.601 matrix in limited range. Said in
  // the stream, so players (the editor's own engine among them, which takes
  // an untagged HD stream for BT.709) show the colours that were composed.
  a.insert(a.end(), {"-colorspace", "smpte170m", "-color_range", "tv"});

  const std::string video_graph =
      in.needs_upscale ? fmt::format("[0:v]scale={}:{}:flags=bicubic[v_out]", in.output.width, in.output.height)
                       : std::string();
  const std::string audio_graph = build_audio_graph(c, in.audio, 1);
  std::string graph = video_graph;
  if (!audio_graph.empty()) graph += (graph.empty() ? "" : ";") + audio_graph;
  if (!graph.empty()) {
    const std::string script = c.session_dir + "/_export_filter.txt";
    // If the script file cannot be written, the long graph still goes inline.
    if (graph.size() > kInlineGraphLimitBytes && write_text_file(script, graph))
      a.insert(a.end(), {"-filter_complex_script", tools::ffmpeg_file_arg(script)});
    else
      a.insert(a.end(), {"-filter_complex", graph});
  }
  // Without an upscale, the piped video is mapped directly.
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
