// The asset protocol's scope: inside a root, outside, ".." and symbolic-link
// escapes, and paths picked in dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/asset_scope.h"

namespace tavlet::host {
namespace {

namespace fs = std::filesystem;

// Keeps letters, digits and - _ . ~ as they are and writes every other byte as %XX in upper-case
// hex, the slash included. So "/a b" becomes "%2Fa%20b".
std::string percent_encode(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then low four: '/' is 0x2F, so it becomes "%2F".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

class AssetScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and the fixture's address go into the folder name, so separate runs each get their
    // own tree; the next line clears any leftover of the same name.
    base_ = fs::temp_directory_path() / ("tavlet_scope_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(base_);
    for (const char* dir : {"root/sub", "outside", "root2", "picked", "pickdir/x"}) fs::create_directories(base_ / dir);
    for (const char* file : {"root/video.mp4", "root/sub/a.wav", "root/with space.mp4", "outside/secret.mp4",
                             "root2/f.mp4", "picked/pick.mp4", "picked/other.mp4", "pickdir/x/y.mp4"}) {
      std::ofstream(base_ / file) << "x";
    }
    // root/link leads to outside, and root/filelink.mp4 leads to outside/secret.mp4. With these, a
    // path that seems to lie inside root but resolves outside it can be tested.
    fs::create_directory_symlink(base_ / "outside", base_ / "root/link");
    fs::create_symlink(base_ / "outside/secret.mp4", base_ / "root/filelink.mp4");
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string path(const char* rel) const { return (base_ / rel).string(); }
  // Both address forms: the whole path encoded ("/%2Fhome...") and a plain path.
  bool admitted(const AssetScope& scope, const std::string& p) const {
    // Every check asks with both forms, the whole path encoded after a leading "/" and the plain
    // path, and fails if the two answers differ.
    const bool encoded = scope.admit_request_path("/" + percent_encode(p)).has_value();
    const bool plain = scope.admit_request_path(p).has_value();
    EXPECT_EQ(encoded, plain) << p;
    return encoded;
  }

  fs::path base_;
};

TEST_F(AssetScopeTest, AdmitsOnlyCanonicalPathsInsideTheRoots) {
  // A root that does not exist is accepted in the list. root2 is not listed, so its file must be
  // refused.
  AssetScope scope({path("root"), path("does-not-exist")});
  struct Case {
    std::string path;
    bool allowed;
  } cases[] = {
      {path("root/video.mp4"), true},
      {path("root/sub/a.wav"), true},
      {path("root/with space.mp4"), true},
      {path("root/sub/../video.mp4"), true},
      {path("outside/secret.mp4"), false},
      {path("root/../outside/secret.mp4"), false},
      {path("root/link/secret.mp4"), false},
      {path("root/filelink.mp4"), false},
      {path("root/missing.mp4"), false},
      {path("root2/f.mp4"), false},
      {"relative/video.mp4", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(admitted(scope, c.path), c.allowed);
  }
  // admit returns the resolved path, not the text it was given: "root/sub/../video.mp4" comes back
  // as the canonical form of root/video.mp4.
  const auto answer = scope.admit(path("root/sub/../video.mp4"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, fs::canonical(path("root/video.mp4")).string());
}

TEST_F(AssetScopeTest, PickedFilesAndFoldersJoinTheScope) {
  AssetScope scope({path("root")});
  EXPECT_FALSE(admitted(scope, path("picked/pick.mp4")));
  scope.allow_file(path("picked/pick.mp4"));
  scope.allow_folder(path("pickdir"));
  // Allowed before the file exists; the check at 284, after the file is written, expects it to be
  // admitted.
  scope.allow_file(path("picked/saved-later.mp4"));  // a save target that does not exist yet
  EXPECT_TRUE(admitted(scope, path("picked/pick.mp4")));
  // Allowing one file does not open the other files in its folder.
  EXPECT_FALSE(admitted(scope, path("picked/other.mp4")));
  EXPECT_TRUE(admitted(scope, path("pickdir/x/y.mp4")));
  std::ofstream(path("picked/saved-later.mp4")) << "x";
  EXPECT_TRUE(admitted(scope, path("picked/saved-later.mp4")));
}

TEST_F(AssetScopeTest, ARootMadeAfterStartUpServes) {
  // A new account: the Videos folder appears with the first recording.
  AssetScope scope({path("root"), path("later/Videos")});
  // Refused while the root is missing. Once the folders exist it serves, but a file beside the
  // root in its parent stays refused.
  EXPECT_FALSE(admitted(scope, path("later/Videos/Tavlet/s/clip.mp4")));
  fs::create_directories(base_ / "later/Videos/Tavlet/s");
  std::ofstream(base_ / "later/Videos/Tavlet/s/clip.mp4") << "x";
  std::ofstream(base_ / "later/beside.mp4") << "x";
  EXPECT_TRUE(admitted(scope, path("later/Videos/Tavlet/s/clip.mp4")));
  EXPECT_FALSE(admitted(scope, path("later/beside.mp4")));
}

TEST_F(AssetScopeTest, ASessionFolderServesButNotItsParentOrSiblings) {
  AssetScope scope({path("root")});
  fs::create_directories(base_ / "custom/session_b");
  std::ofstream(base_ / "custom/session_b/clip.mp4") << "x";
  std::ofstream(base_ / "custom/top.mp4") << "x";
  // Only this call is expected to grant anything, once ".." is resolved to pickdir/x. "/" and a
  // plain file grant nothing, as the refused list below shows.
  scope.allow_session_folder(path("pickdir/x/../x"));
  scope.allow_session_folder("/");
  scope.allow_session_folder(path("picked/pick.mp4"));  // a file is not a session folder
  EXPECT_TRUE(admitted(scope, path("pickdir/x/y.mp4")));
  for (const char* refused : {"custom/session_b/clip.mp4", "custom/top.mp4", "picked/pick.mp4", "outside/secret.mp4"}) {
    EXPECT_FALSE(admitted(scope, path(refused))) << refused;
  }
}

}  // namespace
}  // namespace tavlet::host
