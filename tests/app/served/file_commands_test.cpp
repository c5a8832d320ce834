// get_tracking_events fallbacks, write_binary_file confinement, log_nle_append
// and the capture visibility steps.
#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/served/capture_visibility.h"
#include "served_test_util.h"

namespace tavlet::served_test {
namespace {

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kEvents =
    R"([{"timestamp_ms": 10, "event_type": {"type": "click", "x": 0.5, "y": 0.25, "button": "left"}}])";

TEST(GetTrackingEvents, FolderFallbacks) {
  TempFolder home, given, session;
  ScopedHome scoped(home.path());
  const std::string projects = ScopedHome::projects_folder(home.path());
  write_text(given.file("tracking_events.json"), kEvents);
  write_text(session.file("tracking_events.json"), R"([{"from": "session"}])");
  write_text(projects + "/tracking_events.json", R"({"from": "projects"})");

  struct Case {
    const char* name;
    std::optional<std::string> dir_path;
    std::optional<std::string> current_session;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the given folder wins, compact in the file's order", given.path(), session.path(),
       nlohmann::ordered_json::parse(kEvents).dump()},
      {"else the current session", std::nullopt, session.path(), R"([{"from":"session"}])"},
      {"else the projects folder, any shape", std::nullopt, std::nullopt, R"({"from":"projects"})"},
      {"a folder without the file", home.path(), std::nullopt, "[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = session_only_state();
    if (c.current_session) state.current_session_dir->set(*c.current_session);
    nlohmann::json args = nlohmann::json::object();
    if (c.dir_path) args["dirPath"] = *c.dir_path;
    const auto answer = call(state, "get_tracking_events", args.dump());
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.text, c.expected);
  }
}

TEST(GetTrackingEvents, DamagedFilesAnswerAnEmptyList) {
  auto state = session_only_state();
  for (const std::string text : {std::string(kEvents).substr(0, 40), std::string("[\"\xff\xfe\"]"), std::string()}) {
    SCOPED_TRACE(text);
    TempFolder dir;
    write_text(dir.file("tracking_events.json"), text);
    const auto answer = call(state, "get_tracking_events", nlohmann::json{{"dirPath", dir.path()}}.dump());
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "[]");
  }
}

TEST(WriteBinaryFile, ConfinedToTheSessionAndProjectsFolders) {
  TempFolder home, session, elsewhere;
  ScopedHome scoped(home.path());
  const std::string projects = ScopedHome::projects_folder(home.path());
  std::filesystem::create_directory(session.file("sub"));
  std::filesystem::create_symlink(elsewhere.path(), session.file("escape"));
  write_text(session.file("old.bin"), "a much longer earlier content");

  struct Case {
    const char* name;
    std::string path;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"a new file in the session", session.file("frame.png"), true},
      {"replacing a file in the session", session.file("old.bin"), true},
      {"a subfolder of the session", session.file("sub/thumb.jpg"), true},
      {"the projects folder", projects + "/cover.png", true},
      {"outside every root", elsewhere.file("x.bin"), false},
      {"climbing out with ..", session.path() + "/../" + std::filesystem::path(elsewhere.path()).filename().string() + "/x.bin", false},
      {"through a link out of the session", session.file("escape/x.bin"), false},
      {"the session folder itself", session.path(), false},
      {"a parent that does not exist", session.file("missing/x.bin"), false},
      {"a relative path", "x.bin", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = session_only_state();
    state.current_session_dir->set(session.path());
    const auto answer = call(state, "write_binary_file", nlohmann::json{{"path", c.path}, {"data", {0, 7, 255}}}.dump());
    EXPECT_EQ(answer.ok, c.allowed) << answer.text;
    if (c.allowed) {
      EXPECT_EQ(answer.text, "null");
      EXPECT_EQ(read_text(c.path), std::string("\x00\x07\xff", 3));
    } else {
      EXPECT_TRUE(answer.text.starts_with("Refusing to write")) << answer.text;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(WriteBinaryFile, EmptyDataLeavesAnEmptyFileAndBadBytesAreArgumentErrors) {
  TempFolder home, session;
  ScopedHome scoped(home.path());
  auto state = session_only_state();
  state.current_session_dir->set(session.path());
  write_text(session.file("a.bin"), "content");
  EXPECT_TRUE(call(state, "write_binary_file", nlohmann::json{{"path", session.file("a.bin")}, {"data", nlohmann::json::array()}}.dump()).ok);
  EXPECT_EQ(std::filesystem::file_size(session.file("a.bin")), 0u);
  const auto bad = call(state, "write_binary_file", nlohmann::json{{"path", session.file("b.bin")}, {"data", {256}}}.dump());
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.text.starts_with("invalid args `data`")) << bad.text;
  EXPECT_FALSE(std::filesystem::exists(session.file("b.bin")));
}

TEST(LogNleAppend, PrintsTheTaggedLine) {
  auto state = session_only_state();
  testing::internal::CaptureStdout();
  const auto answer = call(state, "log_nle_append", R"({"msg": "clip 3 appended"})");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer.text, "null");
  EXPECT_NE(out.find("[NLE_DEBUG] clip 3 appended\n"), std::string::npos) << out;
}

TEST(GetWebcamDevices, AnswersAListOfIdAndName) {
  auto state = session_only_state();
  const auto answer = call(state, "get_webcam_devices", "{}");
  ASSERT_TRUE(answer.ok) << answer.text;
  const auto list = nlohmann::ordered_json::parse(answer.text);
  ASSERT_TRUE(list.is_array());  // [] on a machine without cameras
  for (const auto& device : list) {
    ASSERT_EQ(device.size(), 2u);
    EXPECT_EQ(device.begin().key(), "id");
    EXPECT_TRUE(device["name"].is_string());
  }
}

TEST(CaptureVisibility, StepsPerCallingWindow) {
  using Steps = std::vector<app::ExclusionStep>;
  struct Case {
    const char* label;
    bool visible;
    Steps expected;
  };
  const std::vector<Case> cases = {
      {"main", false, {}},
      {"main", true, {}},
      {"overlay", true, {{"overlay", false}}},
      {"recording_border", true, {{"recording_border", false}}},
      {"overlay", false, {{"overlay", true}, {"overlay", true}, {"recording_border", true}}},
      {"recording_border", false, {{"recording_border", true}, {"overlay", true}, {"recording_border", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.visible ? " visible" : " hidden"));
    EXPECT_EQ(app::capture_visibility_steps(c.label, c.visible), c.expected);
  }
}

// Only the window list matters to the visibility steps; a Qt host cannot run here.
class WindowList : public app::AppHandle {
 public:
  explicit WindowList(std::vector<std::string> labels) : labels_(std::move(labels)) {}
  bool has_window(std::string_view label) const override { return std::ranges::find(labels_, label) != labels_.end(); }
  bool show_window(std::string_view) override { return false; }
  bool hide_window(std::string_view) override { return false; }
  bool focus_window(std::string_view) override { return false; }
  bool minimize_window(std::string_view) override { return false; }
  bool unminimize_window(std::string_view) override { return false; }
  bool set_window_title(std::string_view, std::string_view) override { return false; }
  bool set_window_always_on_top(std::string_view, bool) override { return false; }
  bool set_window_size(std::string_view, double, double) override { return false; }
  bool set_window_position(std::string_view, double, double) override { return false; }
  std::optional<app::MonitorInfo> primary_monitor(std::string_view) const override { return std::nullopt; }
  std::optional<app::MonitorInfo> current_monitor(std::string_view) const override { return std::nullopt; }
  // Not marked override: the window host is gaining this query, and the fake
  // must build both before and after it lands.
  std::optional<uint64_t> native_window_id(std::string_view) const { return std::nullopt; }
  void request_exit(int) override {}
  void post_to_gui(std::function<void()> work) override { work(); }

 private:
  std::vector<std::string> labels_;
};

TEST(CaptureVisibility, MissingWindowsAreSkippedAndTheCommandAnswersNull) {
  WindowList app({"main", "overlay"});
  std::vector<app::ExclusionStep> applied;
  app::apply_capture_visibility(app, [&](app::AppHandle&, std::string_view label, bool exclude) {
    applied.push_back({std::string(label), exclude});
  }, "overlay", false);
  EXPECT_EQ(applied, (std::vector<app::ExclusionStep>{{"overlay", true}, {"overlay", true}}));

  auto state = session_only_state();
  for (const char* window : {"main", "overlay", "recording_border"}) {
    SCOPED_TRACE(window);
    EXPECT_EQ(call(state, "set_window_capture_visibility", R"({"visible": false})", window).text, "null");
  }
}

}  // namespace
}  // namespace tavlet::served_test
