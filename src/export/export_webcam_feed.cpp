/*
 * Places the webcam recording on the export's output time line and streams it to the compositor.
 * The manifest readers and webcam_offset_s supply a WebcamTimeline's offset and pauses.
 * build_webcam_decoder turns that, plus the config's in point and cuts, into FFmpeg arguments,
 * using pause_filter and build_cut_select_filter as filter stages, and records which output frame
 * gets the first picture. WebcamFeed::start runs those arguments as a child that writes raw BGRA
 * tiles to standard output, and picture_for reads one tile per output frame, so frames must be
 * asked for in increasing order without skipping.
 */
#include "export/export_webcam_feed.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "compositor/looks.h"
#include "export/export_timing.h"
#include "platform/regular_file.h"
#include "tools/ffmpeg_args.h"

namespace tavlet::exporter {
namespace fs = std::filesystem;
namespace {

// A file that cannot be read or parsed gives nothing, which every manifest reader below treats as
// no data.
std::optional<nlohmann::json> read_manifest(const std::string& session_dir) {
  auto text = platform::read_regular_file(session_dir + "/capture_manifest.json", platform::kSmallJsonMaxBytes);
  if (!text) return std::nullopt;
  auto doc = parse_json(*text);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

// Only JSON integers of zero or more pass; floats such as 250.5, negatives, strings and other
// types give nothing.
std::optional<double> non_negative_ms(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return double(v.get<uint64_t>());
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return double(v.get<int64_t>());
  return std::nullopt;
}

// Webcam pause removal on the input's own time line: frames inside a pause are
// dropped and later frames move back by the pauses before them, then the
// stream is placed at `shift_s` on the output time line. Frames before the
// output start are dropped.
std::string pause_filter(const WebcamTimeline& cam, double shift_s) {
  // keep collects the pause intervals for the drop select; moved adds one term per pause that
  // takes the pause's length off every timestamp T at or after its end. Example: pauses (2,3) and
  // (5,7) with shift -1.5 move a frame at T=8 to 8-1-2-1.5 = 3.5 s, and drop one at T=2.5.
  std::string keep, moved;
  for (auto [a, b] : cam.pauses_s) {
    if (b <= a) continue;
    if (!keep.empty()) keep += '+';
    keep += fmt::format("gte(t,{:.3f})*lt(t,{:.3f})", a, b);
    moved += fmt::format("-gte(T,{:.3f})*{:.3f}", b, b - a);
  }
  if (keep.empty()) return {};
  // The trailing comma lets the caller append the next filter directly; the last select drops
  // frames whose shifted time is negative, before the output start.
  return fmt::format("select='not({})',setpts='(T{}{:+.3f})/TB',select='gte(t,0)',", keep, moved, shift_s);
}

}  // namespace

double manifest_webcam_delay_ms(const std::string& session_dir) {
  auto doc = read_manifest(session_dir);
  // No manifest, a non-object document, no key, or a negative or non-integer value all give 0 ms.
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
    // Entries in neither form, with an invalid bound, or with end not after start are skipped;
    // bounds turn from ms into seconds.
    if (a && b && *b > *a) out.emplace_back(*a / 1000.0, *b / 1000.0);
  }
  // Sorted by start, then end; overlapping pauses are kept as given.
  std::sort(out.begin(), out.end());
  return out;
}

double webcam_offset_s(double delay_ms, std::optional<double> screen, std::optional<double> cam) {
  // The measured difference wins only when the screen stream is longer by at most 5 s, e.g. screen
  // 12.4 s and webcam 12.0 s give 0.4 s; otherwise the manifest is used.
  if (screen && cam && *screen > *cam && *screen - *cam <= 5.0) {
    const double offset = *screen - *cam;
    fmt::print("[OfflineExport] Ground-truth AV sync: screen={:.3f}s, cam={:.3f}s -> offset={:.3f}s\n", *screen, *cam,
               offset);
    return offset;
  }
  // The manifest delay in seconds, clamped to 0..2.5, so 3000 ms gives 2.5 s.
  const double offset = std::clamp(delay_ms / 1000.0, 0.0, 2.5);
  fmt::print("[OfflineExport] Fallback AV sync from manifest: offset={:.3f}s\n", offset);
  return offset;
}

bool webcam_used(const OfflineExportConfig& c) {
  if (!c.show_webcam.value_or(true)) return false;
  std::error_code ec;
  // A missing file sets ec and counts as no webcam, as does one of 1024 bytes or less.
  const auto size = fs::file_size(c.session_dir + "/raw_webcam.mp4", ec);
  return !ec && size > 1024;
}

std::string build_cut_select_filter(const OfflineExportConfig& c, uint32_t fps, double start_s) {
  const std::string terms = cut_select_terms(c.cuts, c.in_time_ms);
  if (terms.empty()) return {};
  // keep_at is where the first kept frame lands once the cuts before start_s are removed, e.g.
  // start_s 2.0 with 0.5 s cut before it gives +1.500/TB; under half a millisecond adds nothing.
  const double keep_at = start_s - cut_seconds_before(c.cuts, c.in_time_ms, start_s);
  const std::string start = keep_at > 0.0005 ? fmt::format("+{:.3f}/TB", keep_at) : "";
  // fps= makes one frame per output frame, the select drops frames inside cuts, and setpts
  // renumbers the survivors back to back from keep_at.
  return fmt::format("fps={},select='not({})',setpts=N/FRAME_RATE/TB{},", fps, terms, start);
}

WebcamDecoder build_webcam_decoder(const OfflineExportConfig& c, uint32_t fps, const WebcamTimeline& cam,
                                   FrameSize tile) {
  WebcamDecoder d;
  d.tile = tile;
  d.args = {"-hide_banner", "-nostdin", "-loglevel", "error"};
  const double in_s = double(c.in_time_ms) / 1000.0;
  const bool has_range = c.out_time_ms > c.in_time_ms;
  const double range_s = has_range ? double(c.out_time_ms - c.in_time_ms) / 1000.0 : 0.0;
  // Output time u = screen time - in; a webcam frame at file time T shows at
  // T + offset - in. Seek into the webcam only past the part before `in`.
  const double offset = cam.offset_s > 0.03 ? cam.offset_s : 0.0;
  std::string pre;
  double start_s = 0;
  if (cam.pauses_s.empty()) {
    // Without pauses, input options do the alignment: a webcam starting after the in point is
    // delayed, one starting before it is seeked into. In 5 s with offset 1.2 s gives seek 3.8 s;
    // in 0 with offset 1.2 s gives itsoffset 1.2 s.
    const double itsoffset = std::max(0.0, offset - in_s);
    const double seek = std::max(0.0, in_s - offset);
    if (itsoffset >= 0.0005) d.args.insert(d.args.end(), {"-itsoffset", seconds_text(itsoffset)});
    if (seek >= 0.0005) d.args.insert(d.args.end(), {"-ss", seconds_text(seek)});
    // With out at or before in, the whole file is read.
    if (has_range) d.args.insert(d.args.end(), {"-t", seconds_text(range_s)});
    start_s = itsoffset;
  } else {
    // With pauses there is no seek, since pause times count from the webcam's first frame; the
    // filter shifts by offset - in, which may be negative.
    pre = pause_filter(cam, offset - in_s);
    start_s = std::max(0.0, offset - in_s);
  }
  d.args.insert(d.args.end(), {"-i", tools::ffmpeg_file_arg(c.session_dir + "/raw_webcam.mp4")});
  // One frame per output frame, the cut ones left out; its centre square at the tile's size.
  const std::string cut = build_cut_select_filter(c, fps, start_s);
  // At 30 fps a first_s of 1.2 s gives first_frame 36.
  const double first_s = cut.empty() ? start_s : start_s - cut_seconds_before(c.cuts, c.in_time_ms, start_s);
  d.first_frame = uint64_t(std::max(0.0, std::round(first_s * fps)));
  const std::string vf = fmt::format("{}{}{}scale={}:{}:force_original_aspect_ratio=increase,crop={}:{}", pre, cut,
                                     cut.empty() ? fmt::format("fps={},", fps) : "", tile.width, tile.height,
                                     tile.width, tile.height);
  d.args.insert(d.args.end(), {"-an", "-sn", "-vf", vf, "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
  return d;
}

FrameSize webcam_tile_size(const OfflineExportConfig& c, FrameSize work) {
  const compositor::Looks& L = compositor::looks();
  const double side = double(c.webcam_size.value_or(uint32_t(L.defaults.webcam_size)));
  const double px = std::round(side * work.height / L.canvas_height);
  const auto n = uint32_t(std::clamp(px, 2.0, 4096.0));
  return {n, n};
}

WebcamFeed::WebcamFeed(WebcamDecoder decoder, platform::ChildProcess child)
    : decoder_(std::move(decoder)), child_(std::move(child)),
      picture_(size_t{decoder_.tile.width} * decoder_.tile.height * 4) {}

WebcamFeed::~WebcamFeed() {
  // Killed first so a decoder still blocked writing to the pipe ends, then reaped.
  child_.kill();
  child_.wait();
}

Result<std::unique_ptr<WebcamFeed>> WebcamFeed::start(const std::string& ffmpeg, WebcamDecoder decoder) {
  platform::SpawnOptions o{.program = ffmpeg, .args = decoder.args,
                           .stdin_mode = platform::StdioMode::Null,
                           .stdout_mode = platform::StdioMode::Pipe,
                           .stderr_mode = platform::StdioMode::Null};
  auto child = platform::ChildProcess::spawn(o);
  if (!child) return fail("Failed to start the webcam decoder: {}", child.error());
  return std::unique_ptr<WebcamFeed>(new WebcamFeed(std::move(decoder), std::move(*child)));
}

const uint8_t* WebcamFeed::picture_for(uint64_t n) {
  // Nothing is read before first_frame, so the pipe's first picture is consumed exactly at
  // first_frame.
  if (n < decoder_.first_frame) return nullptr;
  if (!ended_) {
    // A decoder that stops early (its recording ends, or it fails) leaves its last picture.
    auto got = child_.read_stdout_exact(std::as_writable_bytes(std::span(picture_)));
    if (got && *got) have_picture_ = true;
    else ended_ = true;
  }
  // If the decoder ended before any picture, callers get nullptr for every frame.
  return have_picture_ ? picture_.data() : nullptr;
}

}  // namespace tavlet::exporter
