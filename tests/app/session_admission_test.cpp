// Which folders a page may reach as sessions: where a recording may be made,
// and which sessions' media the pages may load once a document there is
// opened (those of the projects folder or of a folder the user chose).
#include "app/served/session_admission.h"

#include <cstdlib>

#include "app/recording/storage_folders.h"
#include "app/session_fixture.h"

namespace tavlet::app {
namespace {

using SessionAdmission = testing::SessionTest;
namespace fs = std::filesystem;

// The settings file (with the storage folders) in this test's home.
class ScopedDataHome {
 public:
  explicit ScopedDataHome(const fs::path& folder) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (old_) ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(SessionAdmission, OnlySessionsOfTheProjectsFolderOrAFolderTheUserChose) {
  ScopedDataHome data(home_ / ".local" / "share");
  const fs::path storage = home_ / "Talks";
  for (const fs::path& session : {root_ / "Recording_1", storage / "Talk_1", home_ / ".ssh", home_ / "Other" / "S",
                                  home_ / "Picked" / "Deep" / "S"}) {
    write(session / "raw_screen.mp4", "video");
  }
  write(root_ / "Recording_2" / "project.tavletproj", "{}");  // no video: no session
  fs::create_directory_symlink(home_ / ".ssh", root_ / "Looks_like_a_session");

  struct Case {
    fs::path folder;
    bool admitted;
  };
  const auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.folder);
      EXPECT_EQ(is_admissible_session_folder(c.folder, std::nullopt), c.admitted);
    }
  };
  check({{root_ / "Recording_1", true},
         {root_ / "Recording_2", false},
         {root_ / "Looks_like_a_session", false},
         {home_ / ".ssh", false},
         {home_, false},
         {root_, false},
         {storage / "Talk_1", false},  // not chosen (yet)
         {home_ / "Other" / "S", false},
         {home_ / "Picked" / "Deep" / "S", false}});

  // Recorded into (the library's storage folders), or picked in a dialog: a
  // document, or a folder above the session.
  remember_storage_folder(storage.string());
  note_picked_path((home_ / "Other" / "S" / "project.tavletproj").string());
  note_picked_path((home_ / "Picked").string());
  note_picked_path((home_ / ".ssh").string());
  note_picked_path(home_.string());
  check({{storage / "Talk_1", true},
         {home_ / "Other" / "S", true},
         {home_ / "Picked" / "Deep" / "S", true},
         {home_ / ".ssh", false},  // never, whoever picked it
         {root_ / "Recording_2", false}});
  // The folder being recorded serves wherever it is (it was allowed as a recording folder).
  fs::create_directories(home_ / "Rec" / "Now");
  write(home_ / "Rec" / "Now" / "raw_screen.recording.mp4", "");
  EXPECT_TRUE(is_admissible_session_folder(home_ / "Rec" / "Now", (home_ / "Rec" / "Now").string()));
  // A storage folder that is hidden is never remembered.
  fs::create_directories(home_ / ".cache" / "recordings");
  remember_storage_folder((home_ / ".cache" / "recordings").string());
  EXPECT_EQ(remembered_storage_folders(), std::vector<fs::path>{fs::canonical(storage)});
}

TEST_F(SessionAdmission, WhereARecordingMayBeMade) {
  struct Case {
    std::string output_path;
    bool allowed;
  };
  const Case cases[] = {
      {"", true},  // the projects folder
      {(home_ / "Talks").string(), true},
      {(home_ / "not" / "there" / "yet").string(), true},
      {home_.string(), false},
      {(home_ / ".local" / "share" / "applications").string(), false},
      {(home_ / ".config" / "autostart").string(), false},
      {(home_ / "Talks" / ".." / "..").string(), false},
      {(home_ / ".local" / "share" / "com.tavlet.app" / "x").string(), false},
      {"relative/folder", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output_path);
    auto root = check_recording_root(c.output_path);
    EXPECT_EQ(root.has_value(), c.allowed) << (root ? *root : root.error());
    if (!root) EXPECT_TRUE(root.error().starts_with("Cannot record into '" + c.output_path + "'")) << root.error();
  }
  EXPECT_EQ(check_recording_root("").value(), root_.string());
}

TEST_F(SessionAdmission, APreparedRecordingInAHiddenFolderIsRefusedAndWritesNothing) {
  const fs::path hidden = home_ / ".local" / "share" / "applications";
  const std::string reply = call("prepare_recording", R"({"config":{"source_id":"display_0","system_audio":false,"fps":30,"output_path":)" + q(hidden) + "}}");
  EXPECT_TRUE(reply.starts_with("err:Cannot record into '" + hidden.string() + "'")) << reply;
  EXPECT_FALSE(fs::exists(hidden));
  EXPECT_FALSE(state_.current_session_dir->get());
}

}  // namespace
}  // namespace tavlet::app
