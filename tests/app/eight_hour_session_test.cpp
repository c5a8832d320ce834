// An eight-hour recording's own files open: its tracking file (60 Hz pointer
// moves, 1.7 million events, some 330 MB: more than the 256 MiB a read was
// once limited to) and the project document the editor writes for it. Both
// are made here, in the program's own format, and removed afterwards.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/session_fixture.h"
#include "tracking/tracking_file.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;
using EightHourSession = testing::SessionTest;

constexpr uint64_t kHours = 8;
constexpr uint64_t kEvents = kHours * 3600 * 60;  // one pointer move every 1/60 s

// The tracking file as the tracker writes it, a slice of events at a time.
void write_tracking_file(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("[", file);
  constexpr uint64_t kSlice = 100'000;
  std::vector<tracking::InputEvent> slice;
  for (uint64_t first = 0; first < kEvents; first += kSlice) {
    slice.clear();
    for (uint64_t i = first; i < std::min(kEvents, first + kSlice); ++i) {
      const int32_t x = static_cast<int32_t>(i % 1920);
      slice.push_back({i * 1000 / 60, tracking::MouseMove{x, 540, x / 1920.0f, 0.5f, "arrow"}});
    }
    // The writer's text of the slice, without its brackets, joined to the rest.
    const std::string text = tracking::write_tracking_events(slice);
    if (first > 0) std::fputs(",", file);
    std::fwrite(text.data() + 1, 1, text.size() - 3, file);
  }
  std::fputs("\n]", file);
  std::fclose(file);
}

TEST_F(EightHourSession, TrackingFileAndDocumentOpen) {
  const fs::path session = root_ / "Recording_8h";
  write_tracking_file(session / "tracking_events.json");
  ASSERT_GT(fs::file_size(session / "tracking_events.json"), 256ull << 20);

  const std::string events = call("get_tracking_events", R"({"dirPath":)" + q(session) + "}");
  ASSERT_TRUE(events.starts_with("ok:[{\"timestamp_ms\":0,")) << events.substr(0, 200);
  const std::string last = fmt::format(R"({{"timestamp_ms":{},"event_type":)", (kEvents - 1) * 1000 / 60);
  EXPECT_NE(events.find(last, events.size() - 400), std::string::npos) << events.substr(events.size() - 400);

  // The document the editor writes: the edit state, the events left in the session.
  const std::string document = fmt::format(
      R"({{"version":"1.0.0","id":"proj_1","name":"Eight hours","sessionDir":{},"durationSecs":{},)"
      R"("scenes":[{{"id":"s1","sessionDir":{},"type":"record","videoSrc":{},"audioSrc":"","webcamSrc":"","durationMs":{}}}],)"
      R"("keyframes":[],"cuts":[],"trimRange":{{"inTimeMs":0,"outTimeMs":{}}},"currentTimeMs":0}})",
      q(session), kHours * 3600, q(session), q(session / "raw_screen.mp4"), kHours * 3600000, kHours * 3600000);
  const fs::path path = session / "project.tavletproj";
  ASSERT_EQ(call("save_project_data", R"({"projectPath":)" + q(path) + R"(,"projectJson":)" + nlohmann::json(document).dump() + "}"),
            "ok:" + nlohmann::json(path.string()).dump());
  const std::string loaded = call("load_project_data", R"({"projectPath":)" + q(path) + "}");
  ASSERT_TRUE(loaded.starts_with("ok:")) << loaded;
  EXPECT_EQ(nlohmann::json::parse(loaded.substr(3))["data"]["durationSecs"], kHours * 3600);
}

}  // namespace
}  // namespace tavlet::app
