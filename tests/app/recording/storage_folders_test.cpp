// The storage folders the library lists beside the projects folder: which are
// admitted, and how the list is kept in the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/recording/storage_folders.h"

namespace tavlet::app {
namespace {

namespace fs = std::filesystem;

// Gives every test its own scratch tree named after the process id, with a home holding
// Takes/Inner, a folder named elsewhere beside the home, and a settings path whose parent folder
// is not created.
class StorageFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at once apart, and remove_all clears anything a
    // crashed earlier run left under the same name.
    base_ = fs::temp_directory_path() / ("tavlet_storage_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    home_ = base_ / "home";
    fs::create_directories(home_ / "Takes" / "Inner");
    fs::create_directories(base_ / "elsewhere");
    // Only the path is set here; tests that write the settings file create its folder first, and
    // the missing-file case depends on it being absent.
    settings_ = base_ / "data" / "settings.json";
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_, home_, settings_;
};

// admissible_storage_folder gets the folder as text, the home and the program's data folder, and
// answers the folder's canonical path or nothing.
TEST_F(StorageFoldersTest, OnlyFoldersStrictlyInsideTheHomeAreAdmitted) {
  // Four links: one inside the home pointing out, one outside pointing in, and one named Settings
  // pointing at the hidden .config folder.
  fs::create_directory_symlink(base_ / "elsewhere", home_ / "link_out");
  fs::create_directory_symlink(home_ / "Takes", base_ / "link_in");
  fs::create_directories(home_ / ".config" / "autostart");
  fs::create_directory_symlink(home_ / ".config", home_ / "Settings");
  const struct {
    fs::path folder;
    bool admitted;
  } cases[] = {
      {home_ / "Takes", true},
      {home_ / "Takes" / "Inner", true},
      {home_ / "Takes" / ".." / "Takes", true},
      {base_ / "link_in", true},  // a link from outside to a folder inside: the folder inside
      {home_, false},
      {home_ / "..", false},
      {base_ / "elsewhere", false},
      {home_ / "link_out", false},  // a link inside the home to a folder outside
      {home_ / "missing", false},
      {home_ / ".config" / "autostart", false},  // a hidden folder, or one inside it
      {home_ / "Settings", false},               // a link to one
      {fs::path("/"), false},
      {fs::path(""), false},
      // The program's own data folder, a folder in it, and one holding it.
      {home_ / "data" / "com.tavlet.app", false},
      {home_ / "data" / "com.tavlet.app" / "webview", false},
      {home_ / "data", false},
      {home_ / "data_old", true},
  };
  // The data folders are made after the table is built, since the table holds paths only. data_old
  // shares its leading text with data but lies beside it, so it must still be admitted.
  fs::create_directories(home_ / "data" / "com.tavlet.app" / "webview");
  fs::create_directories(home_ / "data_old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    const auto admitted = admissible_storage_folder(c.folder.string(), home_, home_ / "data" / "com.tavlet.app");
    EXPECT_EQ(admitted.has_value(), c.admitted);
    // An admitted folder comes back canonical, so Takes/../Takes and the outside link link_in both
    // compare equal to the real folder they resolve to.
    if (admitted) EXPECT_EQ(*admitted, fs::canonical(c.folder));
  }
}

// The settings file starts with a theme key and one stale entry. Takes and Takes/. are the same
// folder, so it is stored once. elsewhere lies outside the home and is refused. Inner is added, so
// the file ends with three entries.
TEST_F(StorageFoldersTest, RemembersEachAdmittedFolderOnceAndKeepsTheFilesOtherKeys) {
  fs::create_directories(settings_.parent_path());
  std::ofstream(settings_) << R"({"theme": "dark", "storage_folders": ["/nonexistent/old"]})";
  remember_storage_folder((home_ / "Takes").string(), settings_, home_);
  remember_storage_folder((home_ / "Takes" / ".").string(), settings_, home_);
  remember_storage_folder((base_ / "elsewhere").string(), settings_, home_);
  remember_storage_folder((home_ / "Takes" / "Inner").string(), settings_, home_);

  std::ifstream in(settings_);
  const auto written = nlohmann::json::parse(in);
  EXPECT_EQ(written["theme"], "dark");
  // The stale /nonexistent/old entry stays in the file, so there are three entries here while only
  // two are listed.
  EXPECT_EQ(written["storage_folders"].size(), 3u);
  const auto listed = remembered_storage_folders(settings_, home_);
  ASSERT_EQ(listed.size(), 2u) << "the missing folder is not listed";
  // Listed folders keep the order in which they were remembered.
  EXPECT_EQ(listed[0], fs::canonical(home_ / "Takes"));
  EXPECT_EQ(listed[1], fs::canonical(home_ / "Takes" / "Inner"));
}

// Here the settings file sits inside the data folder. The folder, a folder in it and the share
// folder that holds it are all dropped from the list, leaving only Takes.
TEST_F(StorageFoldersTest, NeverListsTheProgramsOwnDataFolder) {
  // A settings file (written by hand, or by an older build) naming the folder it is in.
  const fs::path data = home_ / "share" / "com.tavlet.app";
  fs::create_directories(data / "webview");
  std::ofstream(data / "settings.json")
      << nlohmann::json{{"storage_folders", {data.string(), (data / "webview").string(), (home_ / "share").string(),
                                             (home_ / "Takes").string()}}}.dump();
  EXPECT_EQ(remembered_storage_folders(data / "settings.json", home_), std::vector<fs::path>{fs::canonical(home_ / "Takes")});
  // Remembering the data folder itself is refused, so the list stays at one entry.
  remember_storage_folder(data.string(), data / "settings.json", home_);
  EXPECT_EQ(remembered_storage_folders(data / "settings.json", home_).size(), 1u);
}

// A missing file, an empty one, a top-level array, a storage_folders value that is not a list, and
// unparsable text all list nothing.
TEST_F(StorageFoldersTest, ADamagedOrMissingSettingsFileListsNothingAndIsReplacedWhole) {
  EXPECT_TRUE(remembered_storage_folders(settings_, home_).empty());
  fs::create_directories(settings_.parent_path());
  for (const char* text : {"", "[1,2]", "{\"storage_folders\": 7}", "{not json"}) {
    SCOPED_TRACE(text);
    std::ofstream(settings_) << text;
    EXPECT_TRUE(remembered_storage_folders(settings_, home_).empty());
  }
  // The last text written was unparsable, yet remembering a folder still succeeds, because the
  // file is written out again whole.
  remember_storage_folder((home_ / "Takes").string(), settings_, home_);
  EXPECT_EQ(remembered_storage_folders(settings_, home_).size(), 1u);
}

}  // namespace
}  // namespace tavlet::app
