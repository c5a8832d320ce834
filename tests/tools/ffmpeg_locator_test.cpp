#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "tool_test_support.h"
#include "tools/ffmpeg_locator.h"
#include "tools/setup_state.h"

namespace tavlet::tools {
namespace {

// A tree: <root>/data (local data folder), <root>/inst/bin (executable folder E)
// and <root>/inst (its parent P); files named relative to the root.
class ToolTree {
 public:
  explicit ToolTree(const std::set<std::string>& files) : dir_("locator") {
    std::filesystem::create_directories(dir_.path() / "inst/bin");
    for (const auto& f : files) test::write_script(dir_.path() / f, "echo " + f);
  }
  ToolFolders folders(bool with_local_data = true) const {
    ToolFolders f;
    if (with_local_data) f.local_data_dir = dir_.str("data");
    f.exe_dir = dir_.str("inst/bin");
    f.resource_dir = f.exe_dir;
    return f;
  }
  std::string path(const std::string& relative) const { return dir_.str(relative); }
  const test::TempDir& dir() const { return dir_; }

 private:
  test::TempDir dir_;
};

TEST(Locator, CandidateTable) {
  struct Case {
    std::set<std::string> files;
    bool with_local_data;
    const char* ffmpeg;   // relative to the root, or a bare name
    const char* ffprobe;
  };
  const Case cases[] = {
      {{"data/ffmpeg", "data/ffprobe", "inst/bin/ffmpeg", "inst/bin/ffprobe"}, true, "data/ffmpeg", "data/ffprobe"},
      // Before the setup step the local data copy is not looked at.
      {{"data/ffmpeg", "data/ffprobe", "inst/bin/ffmpeg"}, false, "inst/bin/ffmpeg", "ffprobe"},
      {{"inst/bin/resources/ffmpeg", "inst/bin/resources/ffprobe"}, true, "inst/bin/resources/ffmpeg",
       "inst/bin/resources/ffprobe"},
      // Directly in P: ffmpeg is a candidate there, ffprobe is not.
      {{"inst/ffmpeg", "inst/ffprobe"}, true, "inst/ffmpeg", "ffprobe"},
      {{"inst/resources/ffmpeg", "inst/resources/ffprobe"}, true, "inst/resources/ffmpeg", "inst/resources/ffprobe"},
      {{"inst/bin/ffmpeg", "inst/ffmpeg"}, true, "inst/bin/ffmpeg", "ffprobe"},
      {{}, true, "ffmpeg", "ffprobe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ffmpeg);
    ToolTree tree(c.files);
    auto expect = [&](const char* rel) { return std::string(rel).find('/') == std::string::npos ? rel : tree.path(rel); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(find_ffmpeg_in(tree.folders(c.with_local_data)), expect(c.ffmpeg));
    EXPECT_EQ(find_ffprobe_in(tree.folders(c.with_local_data)), expect(c.ffprobe));
    const std::string printed = testing::internal::GetCapturedStdout();
    const bool fell_back = std::string(c.ffmpeg) == "ffmpeg";
    EXPECT_EQ(printed, fell_back ? "[bin_finder] WARNING: ffmpeg not found in known paths, falling back to PATH\n" : "");
  }
}

TEST(Locator, NoSearchFoldersAtAllFallsBackToPath) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(find_ffmpeg_in({}), "ffmpeg");
  EXPECT_EQ(find_ffmpeg_in({}), "ffmpeg");  // warns on every call
  EXPECT_EQ(find_ffprobe_in({}), "ffprobe");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[bin_finder] WARNING: ffmpeg not found in known paths, falling back to PATH\n"
            "[bin_finder] WARNING: ffmpeg not found in known paths, falling back to PATH\n");
}

TEST(Locator, ProcessFoldersFollowTheSetupStep) {
  reset_app_handle_stored_for_tests();
  EXPECT_FALSE(current_tool_folders().local_data_dir);
  const ToolFolders folders = current_tool_folders();
  EXPECT_EQ(folders.exe_dir, std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
  EXPECT_EQ(folders.resource_dir, folders.exe_dir);
  mark_app_handle_stored();
  EXPECT_TRUE(current_tool_folders().local_data_dir);
  reset_app_handle_stored_for_tests();
}

TEST(ExtractBinaries, CopiesAndErrorTable) {
  struct Case {
    std::set<std::string> files;
    const char* error;                  // "" for success
    std::set<std::string> copied;       // names whose copy appears in data/
    std::vector<std::string> messages;  // sources named in the "Extracting" lines
  };
  const Case cases[] = {
      {{"inst/bin/ffmpeg", "inst/bin/ffprobe"}, "", {"ffmpeg", "ffprobe"}, {"inst/bin/ffmpeg", "inst/bin/ffprobe"}},
      {{"inst/bin/resources/ffmpeg", "inst/bin/_up_/ffprobe"}, "", {"ffmpeg", "ffprobe"},
       {"inst/bin/resources/ffmpeg", "inst/bin/_up_/ffprobe"}},
      // R/../X: the parent of the resource folder, in its unresolved form.
      {{"inst/ffmpeg", "inst/ffprobe"}, "", {"ffmpeg", "ffprobe"}, {"inst/bin/../ffmpeg", "inst/bin/../ffprobe"}},
      {{"data/ffmpeg", "data/ffprobe", "inst/bin/ffmpeg", "inst/bin/ffprobe"}, "", {}, {}},
      {{"data/ffmpeg", "data/ffprobe"}, "ffmpeg source binary not found in resources or workspace root", {}, {}},
      {{"inst/bin/ffmpeg"}, "ffprobe source binary not found in resources or workspace root", {"ffmpeg"},
       {"inst/bin/ffmpeg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ToolTree tree(c.files);
    const auto before = [&](const char* name) { return c.files.contains(std::string("data/") + name); };
    testing::internal::CaptureStdout();
    const Status result = extract_binaries_into(tree.path("data"), tree.folders());
    const std::string printed = testing::internal::GetCapturedStdout();
    if (*c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);
    } else {
      EXPECT_TRUE(result) << result.error();
    }
    std::string expected_lines;
    for (const auto& source : c.messages) {
      const std::string name = std::filesystem::path(source).filename();
      expected_lines += "[bin_finder] Extracting " + name + " to AppData from " + tree.path(source) + "\n";
    }
    EXPECT_EQ(printed, expected_lines);
    for (const char* name : {"ffmpeg", "ffprobe"}) {
      const auto target = tree.dir().path() / "data" / name;
      if (c.copied.contains(name)) {
        ASSERT_FALSE(before(name));
        // The copy is the source's content and can be run.
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0) << name;
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        EXPECT_NE(test::read_file(target).find("echo inst/"), std::string::npos);
      } else if (!before(name)) {
        EXPECT_FALSE(std::filesystem::exists(target)) << name;
      } else {
        EXPECT_EQ(test::read_file(target), std::string("#!/bin/sh\necho data/") + name + "\n");  // never replaced
      }
    }
    // No temporary copy is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(tree.dir().path() / "data")) {
      EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
    }
  }
}

TEST(ExtractBinaries, CopyIsFoundByTheNextLookup) {
  ToolTree tree({"inst/ffmpeg", "inst/ffprobe"});
  EXPECT_EQ(find_ffprobe_in(tree.folders()), "ffprobe");  // not a candidate in P
  testing::internal::CaptureStdout();
  ASSERT_TRUE(extract_binaries_into(tree.path("data"), tree.folders()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(find_ffprobe_in(tree.folders()), tree.path("data/ffprobe"));
}

TEST(ExtractBinaries, UncreatableFolderGivesTheSystemText) {
  ToolTree tree({"inst/bin/ffmpeg", "inst/bin/ffprobe", "blocker"});
  const Status result = extract_binaries_into(tree.path("blocker/data"), tree.folders());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Not a directory");
}

}  // namespace
}  // namespace tavlet::tools
