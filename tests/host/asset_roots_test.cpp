// The asset scope's roots for the running user: a user-dirs entry that points
// at home (the documented way to switch a folder off) or above it, and the
// local data folder's parent, must not open home or ~/.local/share.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/asset_scope.h"

namespace tavlet::host {
namespace {

namespace fs = std::filesystem;

class AssetRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlet_roots_XXXXXX";
    home_ = fs::path(::mkdtemp(pattern));
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    for (const char* file : {".ssh/id_rsa", ".local/share/keyrings/login.keyring",
                             ".local/share/com.tavlet.app/app_debug.log", "Videos/Tavlet/S/raw_screen.mp4",
                             "Music/song.wav"}) {
      fs::create_directories((home_ / file).parent_path());
      std::ofstream(home_ / file) << "x";
    }
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  void user_dirs(const std::string& text) {
    fs::create_directories(home_ / ".config");
    std::ofstream(home_ / ".config" / "user-dirs.dirs") << text;
  }
  bool admitted(const AssetScope& scope, const char* rel) const { return scope.admit((home_ / rel).string()).has_value(); }

  fs::path home_;
};

TEST_F(AssetRoots, HomeAndItsParentsAreNeverKnownFolderRoots) {
  user_dirs("XDG_DESKTOP_DIR=\"$HOME/\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME\"\n"
            "XDG_DOCUMENTS_DIR=\"/\"\n"
            "XDG_MUSIC_DIR=\"$HOME/Videos/..\"\n"
            "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
  const AssetScope scope(AssetScope::current_user_roots());
  EXPECT_FALSE(admitted(scope, ".ssh/id_rsa"));
  EXPECT_FALSE(admitted(scope, "Music/song.wav")) << "Music named home itself";
  EXPECT_FALSE(scope.admit("/etc/hostname").has_value());
  EXPECT_TRUE(admitted(scope, "Videos/Tavlet/S/raw_screen.mp4"));
}

TEST_F(AssetRoots, NoSessionFolderOrPickedFolderIsHomeAboveItOrHidden) {
  // A page that saved a document into one of these folders and loaded it
  // back, or a pick of home in a dialog, opens nothing.
  AssetScope scope(AssetScope::current_user_roots());
  fs::create_directories(home_ / ".ssh" / "keys");
  std::ofstream(home_ / ".ssh" / "keys" / "deploy") << "x";
  fs::create_directory_symlink(home_ / ".ssh", home_ / "Documents");
  for (const fs::path& folder : {home_, home_.parent_path(), home_ / ".ssh", home_ / ".ssh" / "keys",
                                 home_ / ".local" / "share", home_ / "Documents"}) {
    SCOPED_TRACE(folder);
    scope.allow_session_folder(folder.string());
    scope.allow_folder(folder.string());
  }
  EXPECT_FALSE(admitted(scope, ".ssh/id_rsa"));
  EXPECT_FALSE(admitted(scope, ".ssh/keys/deploy"));
  EXPECT_FALSE(admitted(scope, ".local/share/keyrings/login.keyring"));
  // An ordinary folder below home is a folder like any other.
  fs::create_directories(home_ / "Talks" / "S");
  std::ofstream(home_ / "Talks" / "S" / "clip.mp4") << "x";
  scope.allow_session_folder((home_ / "Talks" / "S").string());
  EXPECT_TRUE(admitted(scope, "Talks/S/clip.mp4"));
}

TEST_F(AssetRoots, AStandardFolderMadeLaterAsALinkToHomeIsNeverARoot) {
  user_dirs("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  const AssetScope scope(AssetScope::current_user_roots());
  // Both appear after start-up: one as a link to home, one to a hidden folder.
  fs::create_directory_symlink(home_, home_ / "Desktop");
  fs::create_directory_symlink(home_ / ".ssh", home_ / "Downloads");
  EXPECT_FALSE(admitted(scope, "Desktop/.ssh/id_rsa"));
  EXPECT_FALSE(admitted(scope, ".ssh/id_rsa"));
  EXPECT_FALSE(admitted(scope, "Downloads/id_rsa"));
  // Made a real folder later still, it serves.
  fs::remove(home_ / "Desktop");
  fs::create_directories(home_ / "Desktop");
  std::ofstream(home_ / "Desktop" / "clip.mp4") << "x";
  EXPECT_TRUE(admitted(scope, "Desktop/clip.mp4"));
}

TEST_F(AssetRoots, AProjectsFolderThatIsALinkServesItsSessions) {
  // Videos/Tavlet is a link to a folder on another disk.
  const fs::path elsewhere = home_.string() + "_elsewhere";
  fs::create_directories(elsewhere / "S");
  std::ofstream(elsewhere / "S" / "raw_screen.mp4") << "x";
  fs::remove_all(home_ / "Videos" / "Tavlet");
  fs::create_directory_symlink(elsewhere, home_ / "Videos" / "Tavlet");
  const AssetScope scope(AssetScope::current_user_roots());
  EXPECT_TRUE(admitted(scope, "Videos/Tavlet/S/raw_screen.mp4"));
  EXPECT_TRUE(scope.admit((elsewhere / "S" / "raw_screen.mp4").string()).has_value());
  fs::remove_all(elsewhere);
}

TEST_F(AssetRoots, LocalDataIsOnlyTheProgramsOwnFolder) {
  const AssetScope scope(AssetScope::current_user_roots());
  EXPECT_FALSE(admitted(scope, ".local/share/keyrings/login.keyring"));
  EXPECT_TRUE(admitted(scope, ".local/share/com.tavlet.app/app_debug.log"));
  EXPECT_TRUE(admitted(scope, "Music/song.wav"));
}

}  // namespace
}  // namespace tavlet::host
