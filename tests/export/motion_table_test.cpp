// The export steps the preview's motion: read through the export's own
// reader, the request of the shared table of worked values
// (tests/fixtures/motion_table.json, which the front end's test writes from
// the preview's code) must give the table's camera, cursor, click, keystroke
// and webcam tile at every instant.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compositor/compositor.h"
#include "compositor/motion_clock.h"
#include "export/compositor_settings.h"
#include "export/export_records.h"
#include "export/export_timing.h"

namespace tavlet::compositor {
namespace {

nlohmann::json motion_table() {
  std::ifstream in(std::string(TAVLET_SOURCE_DIR) + "/tests/fixtures/motion_table.json");
  return nlohmann::json::parse(in);
}

TEST(MotionTable, TheExportStepsThePreviewsMotion) {
  const nlohmann::json table = motion_table();
  auto config = exporter::read_offline_export_config(table.at("request"));
  ASSERT_TRUE(config) << config.error();
  const nlohmann::json& project = table.at("project");
  const Compositor c = make_compositor(project.at("video").at("width"), project.at("video").at("height"), 192, 108,
                                       exporter::compositor_settings_from(*config));
  const uint32_t fps = project.at("fps");
  std::vector<SourceCut> cuts;
  for (const auto& cut : exporter::align_cuts_to_frames(*config->cuts, config->in_time_ms, config->out_time_ms, fps))
    cuts.push_back({double(cut.start_ms), double(cut.end_ms)});
  MotionClock clock(motion_scene(c, project.at("durationMs")), double(config->in_time_ms), cuts);
  // The request carries keyframe targets and the webcam's place as 32-bit
  // floats: values that depend on them agree to a millionth of a pixel or zoom.
  const auto& frames = table.at("frames");
  ASSERT_GT(frames.size(), 50u);
  for (const auto& want : frames) {
    const double u = want.at("outputMs");
    SCOPED_TRACE(testing::Message() << "output " << u << " ms");
    const ClockFrame& f = clock.at(u);
    const MotionFrame& m = f.motion;
    EXPECT_NEAR(f.source_ms, want.at("sourceMs").get<double>(), 1e-9);
    EXPECT_NEAR(m.zoom, want.at("zoom").get<double>(), 1e-6);
    EXPECT_NEAR(m.center_x, want.at("centerX").get<double>(), 1e-3);
    EXPECT_NEAR(m.center_y, want.at("centerY").get<double>(), 1e-3);
    EXPECT_EQ(m.cursor_shown, want.at("cursorShown").get<bool>());
    EXPECT_NEAR(m.cursor.x, want.at("cursorX").get<double>(), 1e-7);
    EXPECT_NEAR(m.cursor.y, want.at("cursorY").get<double>(), 1e-7);
    EXPECT_NEAR(m.cursor_scale, want.at("cursorScale").get<double>(), 1e-9);
    if (want.at("click").is_null()) {
      EXPECT_FALSE(m.click_active);
    } else {
      EXPECT_TRUE(m.click_active);
      EXPECT_NEAR(m.click_progress, want.at("click").get<double>(), 1e-9);
    }
    if (want.at("keystroke").is_null()) {
      EXPECT_EQ(m.keystroke, nullptr);
    } else {
      ASSERT_NE(m.keystroke, nullptr);
      EXPECT_EQ(*m.keystroke, want.at("keystroke").get<std::string>());
    }
    EXPECT_NEAR(f.webcam.opacity, want.at("webcamOpacity").get<double>(), 1e-6);
    EXPECT_NEAR(f.webcam.x, want.at("webcamX").get<double>(), 1e-3);
  }
}

}  // namespace
}  // namespace tavlet::compositor
