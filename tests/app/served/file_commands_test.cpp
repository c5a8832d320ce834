// get_tracking_events fallbacks, write_binary_file confinement, log_nle_append
// and the capture visibility steps.
#include <algorithm>
#include <atomic>
#include <thread>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/served/capture_visibility.h"
#include "served_test_util.h"

namespace tavlet::served_test {
namespace {

// Binary mode keeps bytes exactly as given, with no newline translation.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One click event, used to check that the answer keeps the file's key order and drops its spacing.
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
  // Lookup order is the dirPath argument, then the current session folder, then the projects
  // folder. A folder without tracking_events.json answers "[]". The projects file here is an
  // object and still comes back as it is.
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
    // The current session folder is shared state that commands read; only the cases that name one
    // set it.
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
  // A truncated array, a string with invalid UTF-8, and an empty file each answer an empty list,
  // not an error.
  for (const std::string text : {std::string(kEvents).substr(0, 40), std::string("[\"\xff\xfe\"]"), std::string()}) {
    SCOPED_TRACE(text);
    TempFolder dir;
    write_text(dir.file("tracking_events.json"), text);
    const auto answer = call(state, "get_tracking_events", nlohmann::json{{"dirPath", dir.path()}}.dump());
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "[]");
  }
}

TEST(WriteBinaryFile, ConfinedToTheCurrentSessionFolder) {
  TempFolder home, session, elsewhere;
  ScopedHome scoped(home.path());
  const std::string projects = ScopedHome::projects_folder(home.path());
  // escape is a folder link out of the session, and linked.bin is a file link to a file outside.
  std::filesystem::create_directory(session.file("sub"));
  std::filesystem::create_symlink(elsewhere.path(), session.file("escape"));
  std::filesystem::create_symlink(elsewhere.file("target.bin"), session.file("linked.bin"));
  write_text(session.file("old.bin"), "a much longer earlier content");
  for (const char* name : {"project.tavletproj", "tracking_events.json", "capture_manifest.json"}) {
    write_text(session.file(name), "kept");
  }

  struct Case {
    const char* name;
    std::string path;
    const char* refusal;  // nullptr: written
  };
  const std::string outside = "only files inside the current session folder can be written";
  // Paths are allowed only below the current session folder, after . and .. are resolved. A link
  // anywhere along the path is refused and named in the error. The project, tracking and manifest
  // files are refused in any letter case, as is the screen recording being written.
  const std::vector<Case> cases = {
      {"a new file in the session", session.file("frame.png"), nullptr},
      {"replacing a file in the session", session.file("old.bin"), nullptr},
      {"a subfolder of the session", session.file("sub/thumb.jpg"), nullptr},
      {"the session named with . and ..", session.path() + "/sub/../dot.bin", nullptr},
      {"the projects folder", projects + "/cover.png", outside.c_str()},
      {"outside every root", elsewhere.file("x.bin"), outside.c_str()},
      {"climbing out with ..", session.path() + "/../" + std::filesystem::path(elsewhere.path()).filename().string() + "/x.bin", outside.c_str()},
      {"through a link out of the session", session.file("escape/x.bin"), "'escape' is a link"},
      {"over a link in the session", session.file("linked.bin"), "'linked.bin' is a link"},
      {"the session folder itself", session.path(), outside.c_str()},
      {"a relative path", "x.bin", outside.c_str()},
      {"the project document", session.file("project.tavletproj"), "project, tracking and manifest files"},
      {"the tracking events", session.file("tracking_events.json"), "project, tracking and manifest files"},
      {"the manifest, named in capitals", session.file("CAPTURE_MANIFEST.JSON"), "project, tracking and manifest files"},
      {"the screen video being recorded", session.file("raw_screen.recording.mp4"), "recorded media"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = session_only_state();
    state.current_session_dir->set(session.path());
    // Data is a JSON array of byte values; 0, 7 and 255 cover both ends of the range.
    const auto answer = call(state, "write_binary_file", nlohmann::json{{"path", c.path}, {"data", {0, 7, 255}}}.dump());
    EXPECT_EQ(answer.ok, c.refusal == nullptr) << answer.text;
    if (c.refusal == nullptr) {
      EXPECT_EQ(answer.text, "null");
      EXPECT_EQ(read_text(c.path), std::string("\x00\x07\xff", 3));
    } else {
      // Each refusal starts by quoting the requested path and then gives its reason.
      EXPECT_TRUE(answer.text.starts_with("Refusing to write '" + c.path + "'")) << answer.text;
      EXPECT_NE(answer.text.find(c.refusal), std::string::npos) << answer.text;
    }
  }
  // The refused cases must leave elsewhere, the projects folder and the kept files exactly as they
  // were.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  EXPECT_FALSE(std::filesystem::exists(projects + "/cover.png"));
  for (const char* name : {"project.tavletproj", "tracking_events.json", "capture_manifest.json"}) {
    EXPECT_EQ(read_text(session.file(name)), "kept");
  }
  // Only the written files and no temporary file are left in the session.
  for (const auto& entry : std::filesystem::directory_iterator(session.path())) {
    // Any leftover entry whose name starts with a dot fails the check.
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST(WriteBinaryFile, NothingWithoutACurrentSession) {
  TempFolder home, session;
  ScopedHome scoped(home.path());
  auto state = session_only_state();
  // No current session has been set, so even a path in a real folder is refused and nothing is
  // created.
  const auto answer = call(state, "write_binary_file", nlohmann::json{{"path", session.file("x.bin")}, {"data", {1}}}.dump());
  EXPECT_FALSE(answer.ok);
  EXPECT_FALSE(std::filesystem::exists(session.file("x.bin")));
}

TEST(WriteBinaryFile, RacingALinkSwapNeverLandsOutside) {
  // The session folder, or a subfolder of it, swapped for a link out of it,
  // back and forth, while writes into it go on: every write lands in the
  // session or fails.
  for (const std::string swapped : {"", "sub"}) {
    // Each pass uses fresh folders, and the swap targets either the session folder or its sub
    // folder.
    SCOPED_TRACE(swapped.empty() ? "the session folder" : "a subfolder");
    TempFolder home, root, elsewhere;
    ScopedHome scoped(home.path());
    const std::string session = root.file("session");
    std::filesystem::create_directories(session + "/sub");
    auto state = session_only_state();
    state.current_session_dir->set(session);
    const std::string folder = swapped.empty() ? session : session + "/" + swapped;
    const std::string parked = root.file("parked");
    std::atomic<bool> done{false};
    // Moves the real folder aside, puts a link to elsewhere in its place, removes the link and
    // moves the folder back. Errors go into ec and are ignored, since any step can lose the race.
    std::thread swapper([&] {
      while (!done.load()) {
        std::error_code ec;
        std::filesystem::rename(folder, parked, ec);
        std::filesystem::create_directory_symlink(elsewhere.path(), folder, ec);
        std::filesystem::remove(folder, ec);
        std::filesystem::rename(parked, folder, ec);
        std::this_thread::yield();  // leave the folder in place for a moment too
      }
    });
    int written = 0;
    for (int i = 0; i < 1500; ++i) {
      // Twenty file names in turn, so that both new files and replacements meet the swap.
      const auto answer = call(state, "write_binary_file",
                               nlohmann::json{{"path", folder + "/f" + std::to_string(i % 20) + ".bin"}, {"data", {1, 2}}}.dump());
      written += answer.ok ? 1 : 0;
    }
    done = true;
    swapper.join();
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << written << " writes answered ok";
    // The folder back in place: writes land again (how many raced through depends on the scheduler).
    EXPECT_TRUE(call(state, "write_binary_file", nlohmann::json{{"path", folder + "/after.bin"}, {"data", {3}}}.dump()).ok);
    EXPECT_TRUE(std::filesystem::exists(folder + "/after.bin"));
  }
}

TEST(WriteBinaryFile, RefusesASessionFolderThatIsALink) {
  TempFolder home, root, elsewhere;
  ScopedHome scoped(home.path());
  const std::string session = root.file("session");
  // Here the session path itself is the link, and the refusal names it.
  std::filesystem::create_directory_symlink(elsewhere.path(), session);
  auto state = session_only_state();
  state.current_session_dir->set(session);
  const auto answer = call(state, "write_binary_file", nlohmann::json{{"path", session + "/x.bin"}, {"data", {1}}}.dump());
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.text.find("'session' is a link"), std::string::npos) << answer.text;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(WriteBinaryFile, EmptyDataLeavesAnEmptyFileAndBadBytesAreArgumentErrors) {
  TempFolder home, session;
  ScopedHome scoped(home.path());
  auto state = session_only_state();
  state.current_session_dir->set(session.path());
  write_text(session.file("a.bin"), "content");
  // An empty array truncates an existing file to zero bytes.
  EXPECT_TRUE(call(state, "write_binary_file", nlohmann::json{{"path", session.file("a.bin")}, {"data", nlohmann::json::array()}}.dump()).ok);
  EXPECT_EQ(std::filesystem::file_size(session.file("a.bin")), 0u);
  // 256 is out of byte range; the argument reader rejects it and no file is created.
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
  // The message is printed to stdout after the tag, with a newline.
  EXPECT_NE(out.find("[NLE_DEBUG] clip 3 appended\n"), std::string::npos) << out;
}

TEST(GetWebcamDevices, AnswersAListOfIdAndName) {
  auto state = session_only_state();
  const auto answer = call(state, "get_webcam_devices", "{}");
  ASSERT_TRUE(answer.ok) << answer.text;
  // ordered_json keeps the key order of the answer, so the first key can be checked to be id.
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
  // The main window gets no steps. Becoming visible only clears the calling window's own
  // exclusion. Hiding excludes the caller first and then both overlay and recording_border, so the
  // caller appears twice.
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
  // The only member with behaviour: it reports whether a label is in the list given at
  // construction.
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
  // The callback records each step instead of touching a real window.
  app::apply_capture_visibility(app, [&](app::AppHandle&, std::string_view label, bool exclude) {
    applied.push_back({std::string(label), exclude});
  }, "overlay", false);
  // recording_border is missing from the list, so its step is skipped while both overlay steps
  // stay.
  EXPECT_EQ(applied, (std::vector<app::ExclusionStep>{{"overlay", true}, {"overlay", true}}));

  auto state = session_only_state();
  for (const char* window : {"main", "overlay", "recording_border"}) {
    SCOPED_TRACE(window);
    // Passes the window label as the caller, and each label, main included, answers null.
    EXPECT_EQ(call(state, "set_window_capture_visibility", R"({"visible": false})", window).text, "null");
  }
}

}  // namespace
}  // namespace tavlet::served_test
