// Test tool: the export's composed frames (before encoding) at chosen output
// instants, for the parity test that compares them with the preview canvas.
//
//   parity_frames REQUEST.json
//
// The request holds the export settings record ("config", read by the
// export's own reader), the source picture ("source": raw RGBA file with
// "source_width" x "source_height" pixels, shown in every source frame), an
// optional webcam picture ("webcam", "webcam_width", "webcam_height", shown
// in every frame), the length of the recording ("duration_ms"), the instants
// ("output_ms", ascending milliseconds of the output) and the folder the
// frames go to ("out_dir"). The frames are composed as the export composes
// them: the source as the decoder hands it (yuv420p) through the export's
// composer into yuv420p, its motion clock stepped through every frame before
// each instant, then turned into RGBA.
// Each frame is written as raw RGBA, "frame_<i>.rgba"; the tool prints
// {"width", "height"} of the frames.
//
// A request with "backgrounds" (a list of background ids, with
// "solid_color" and "custom_gradient_colors") writes each id's background of
// a 16:9 frame 480 x 270 pixels large instead.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compositor/background.h"
#include "compositor/compositor.h"
#include "compositor/motion_clock.h"
#include "compositor/yuv_compose.h"
#include "compositor/yuv_frames.h"
#include "export/compositor_settings.h"
#include "export/export_records.h"
#include "export/export_timing.h"
#include "export/offline_export.h"

namespace {

using namespace tavlet;

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void swap_red_blue(std::vector<uint8_t>& pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

int fail_with(const std::string& text) {
  std::cerr << "parity_frames: " << text << "\n";
  return 1;
}

bool write_frame(const std::string& dir, size_t index, std::vector<uint8_t> bgra) {
  swap_red_blue(bgra);
  std::ofstream out(dir + "/frame_" + std::to_string(index) + ".rgba", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bgra.data()), std::streamsize(bgra.size()));
  return bool(out);
}

int write_backgrounds(const nlohmann::json& request) {
  const std::string out_dir = request.at("out_dir");
  std::optional<std::vector<std::string>> custom;
  if (request.contains("custom_gradient_colors")) custom = request.at("custom_gradient_colors").get<std::vector<std::string>>();
  size_t index = 0;
  for (const std::string id : request.at("backgrounds")) {
    auto frame = compositor::build_background(480, 270, {0, 0.25}, id, request.value("solid_color", ""), custom);
    if (!write_frame(out_dir, index++, std::move(frame))) return fail_with("cannot write a frame into " + out_dir);
  }
  std::cout << nlohmann::json{{"width", 480}, {"height", 270}}.dump() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail_with("usage: parity_frames REQUEST.json");
  std::ifstream in(argv[1]);
  const nlohmann::json request = nlohmann::json::parse(in, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return fail_with("the request is not a JSON object");
  if (request.contains("backgrounds")) return write_backgrounds(request);
  auto config = exporter::read_offline_export_config(request.at("config"));
  if (!config) return fail_with(config.error());

  const uint32_t sw = request.at("source_width"), sh = request.at("source_height");
  std::vector<uint8_t> source = read_bytes(request.at("source"));
  if (source.size() != size_t{sw} * sh * 4) return fail_with("the source has the wrong size");
  swap_red_blue(source);
  std::vector<uint8_t> webcam;
  compositor::WebcamPicture picture;
  if (request.contains("webcam")) {
    webcam = read_bytes(request.at("webcam"));
    picture = {webcam.data(), request.at("webcam_width"), request.at("webcam_height")};
    if (webcam.size() != size_t{picture.width} * picture.height * 4) return fail_with("the webcam has the wrong size");
    swap_red_blue(webcam);
  }

  const exporter::FrameSize out_size = exporter::export_frame_size(*config);
  const auto c = std::make_shared<const compositor::Compositor>(compositor::make_compositor(
      sw, sh, out_size.width, out_size.height, exporter::compositor_settings_from(*config)));
  compositor::YuvFrameComposer composer(c);
  std::vector<uint8_t> source_yuv(compositor::yuv420_frame_bytes({sw, sh}));
  compositor::bgra_to_yuv420(source, {sw, sh}, source_yuv);
  std::vector<uint8_t> frame_yuv(compositor::yuv420_frame_bytes({out_size.width, out_size.height}));
  const uint32_t fps = exporter::clamp_fps(config->fps);
  const auto cuts = exporter::align_cuts_to_frames(config->cuts.value_or(std::vector<exporter::CutRegion>{}),
                                                   config->in_time_ms, config->out_time_ms, fps);
  std::vector<compositor::SourceCut> source_cuts;
  for (const auto& cut : cuts) source_cuts.push_back({double(cut.start_ms), double(cut.end_ms)});
  compositor::MotionClock clock(compositor::motion_scene(*c, request.value("duration_ms", 1e300)),
                                double(config->in_time_ms), source_cuts);
  const std::string out_dir = request.at("out_dir");
  std::vector<uint8_t> frame(size_t{out_size.width} * out_size.height * 4);
  size_t written = 0;
  const auto& instants = request.at("output_ms");
  // The export's frame loop: decoded frames in order, cut frames skipped,
  // kept frame n shown at n / fps of the output.
  uint64_t kept = 0;
  for (uint64_t index = 0; written < instants.size() && index < 10'000'000; ++index) {
    const double t = exporter::frame_time_ms(config->in_time_ms, index, fps);
    if (exporter::in_cut(cuts, t)) continue;
    const double u = double(kept++) * 1000.0 / fps;
    const compositor::ClockFrame& motion = clock.at(u);
    const double wanted = instants[written];
    if (u + 1e-6 < wanted) continue;
    composer.compose({&motion, picture}, source_yuv, frame_yuv);
    compositor::yuv420_to_bgra(frame_yuv, {out_size.width, out_size.height}, frame);
    if (!write_frame(out_dir, written++, frame)) return fail_with("cannot write a frame into " + out_dir);
  }
  std::cout << nlohmann::json{{"width", out_size.width}, {"height", out_size.height}}.dump() << "\n";
  return 0;
}
