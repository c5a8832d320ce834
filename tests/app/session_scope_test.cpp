// What a page can make the program copy from or write into: only session
// folders of the projects folder (or the one being recorded), links resolved.
#include "app/session_fixture.h"

namespace tavlet::app {
namespace {

using SessionScope = testing::SessionTest;
using testing::read;
namespace fs = std::filesystem;

// Every refusal must name the rejected path and leave the files as they were. The link inside the
// projects folder leads to .ssh, so it only fails the check if links are resolved before the
// folder is judged.
TEST_F(SessionScope, DuplicateAndAppendOnlyTouchSessionsOfTheProjectsFolder) {
  fs::create_directory_symlink(home_ / ".ssh", root_ / "looks_like_a_session");
  write(home_ / "etc" / "hosts", "127.0.0.1 localhost");
  video(root_ / "Recording_1" / "raw_screen.mp4");
  write(root_ / "Recording_1" / "tracking_events.json", "[]");
  const size_t before = entries_in_root();

  // The four candidates are a folder outside the projects folder, a link inside it that leads
  // outside, the projects folder itself and the home folder. None of them counts as a session
  // folder of the projects folder.
  for (const fs::path& outside : {home_ / ".ssh", root_ / "looks_like_a_session", root_, home_}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(call("duplicate_project", R"({"sourceDir":)" + q(outside) + "}"),
              "err:'" + outside.string() + "' is not a session folder of the projects folder");
    // This call does not use the loop value. The target is outside and the source is valid, so the
    // error must name the target and not the source.
    EXPECT_EQ(call("append_recorded_session",
                   R"({"targetDir":)" + q(home_ / "etc") + R"(,"sourceDir":)" + q(root_ / "Recording_1") + "}"),
              "err:'" + (home_ / "etc").string() + "' is not a session folder of the projects folder");
    EXPECT_EQ(call("append_recorded_session",
                   R"({"targetDir":)" + q(root_ / "Recording_1") + R"(,"sourceDir":)" + q(outside) + "}"),
              "err:'" + outside.string() + "' is not a session folder of the projects folder");
    EXPECT_EQ(call("append_imported_video", R"({"targetDir":)" + q(outside) + R"(,"videoPath":)" +
                                                q(root_ / "Recording_1" / "raw_screen.mp4") + "}"),
              "err:'" + outside.string() + "' is not a session folder of the projects folder");
  }
  // entries_in_root counts only the direct entries of the projects folder, so any duplicate made
  // there would raise the count.
  EXPECT_EQ(entries_in_root(), before) << "nothing copied into the projects folder";
  EXPECT_FALSE(fs::exists(home_ / "etc" / "tracking_events.json"));
  EXPECT_EQ(read(home_ / "etc" / "hosts"), "127.0.0.1 localhost");

  // A real session is still duplicated, without what a planted link names.
  fs::create_symlink(home_ / ".ssh" / "id_rsa", root_ / "Recording_1" / "notes.txt");
  const std::string copied = call("duplicate_project", R"({"sourceDir":)" + q(root_ / "Recording_1") + "}");
  ASSERT_TRUE(copied.starts_with("ok:")) << copied;
  // Only folders whose names end in _Copy are checked. Each must hold the video, and must not hold
  // notes.txt, which is now a link to the id_rsa file.
  for (const auto& dir : fs::directory_iterator(root_)) {
    if (!dir.path().filename().string().ends_with("_Copy")) continue;
    EXPECT_TRUE(fs::exists(dir.path() / "raw_screen.mp4"));
    EXPECT_FALSE(fs::exists(dir.path() / "notes.txt"));
  }
}

}  // namespace
}  // namespace tavlet::app
