/*
 * Tests the project listing: list_projects turns each folder under a projects root into a
 * ProjectEntry card, complete_project_card adds a thumbnail and a probed duration afterwards, and
 * sort_newest_first, to_json and delete_project_session are checked beside them. Each test builds
 * folders, videos and project documents under the fixture's temporary dir_, then lists them. The
 * media tools come from testing::fixed_tools, whose argument is the duration a probe reports.
 * Thumbnails are made by a real FFmpeg run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "project/project_library.h"
#include "project/project_listing.h"
#include "project_fixture.h"

namespace tavlet::project {
namespace {
namespace fs = std::filesystem;

using testing::TempDirTest;
using testing::write_text;

class ProjectListing : public TempDirTest {
 protected:
  // TZ is forced to UTC so that local stamps such as "... 23:00:00" order against the Z stamps the
  // same way on every machine. tzset makes the C library read TZ again. It is not restored
  // afterwards.
  void SetUp() override {
    TempDirTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // The listing, then what is made for its cards after it answered.
  static Result<std::vector<ProjectEntry>> list_and_complete(const fs::path& root, const MediaTools& tools) {
    // A listing that failed is handed back unchanged, with no card completed.
    auto listed = list_projects(root, tools);
    if (!listed) return listed;
    for (auto& entry : *listed) {
      nlohmann::ordered_json update;
      // A false return means the card gets nothing more and stays as listed. The update names its
      // session_dir, so it must match the entry it was made for.
      if (!complete_project_card(entry, tools, update)) continue;
      EXPECT_EQ(update["session_dir"], entry.session_dir);
      // Only a text thumbnail_path and a numeric duration_secs are copied over. A missing or null
      // value leaves the card's field as the listing set it.
      if (update["thumbnail_path"].is_string()) entry.thumbnail_path = update["thumbnail_path"].get<std::string>();
      if (update["duration_secs"].is_number()) entry.duration_secs = update["duration_secs"].get<double>();
    }
    return listed;
  }
  // Returns a pointer into the vector, or nullptr when no entry has that id.
  const ProjectEntry* find(const std::vector<ProjectEntry>& entries, const std::string& id) {
    for (const auto& e : entries)
      if (e.id == id) return &e;
    return nullptr;
  }
};

// Neither level of the root exists yet. The listing makes both and answers with an empty list, not
// an error.
TEST_F(ProjectListing, MissingFolderIsCreatedAndEmpty) {
  const auto root = dir_ / "Videos" / "Tavlet";
  auto listed = list_projects(root, testing::fixed_tools(3));
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_TRUE(listed->empty());
  EXPECT_TRUE(fs::is_directory(root));
}

// Four sessions are built. "empty" is a bare folder. "both" holds a muxed and a raw video.
// "raw_only" has a .tavletproj beside a project.json. "legacy" has only project.json and a
// thumbnail file. A loose file sits at the root as well.
TEST_F(ProjectListing, EntriesFromFoldersDocumentsAndVideos) {
  const auto root = dir_;
  fs::create_directories(root / "empty");
  testing::make_video(root / "both" / "muxed_screen.mp4");
  fs::copy_file(root / "both" / "muxed_screen.mp4", root / "both" / "raw_screen.mp4");
  testing::make_video(root / "raw_only" / "raw_screen.mp4");
  // The .tavletproj wins over the project.json beside it, since its empty name is kept and
  // "ignored" never shows. Its durationSecs is text.
  write_text(root / "raw_only" / "project.tavletproj",
             R"({"name":"","id":"p1","durationSecs":"12","updatedAt":"2025-05-01T10:00:00.000Z"})");
  write_text(root / "raw_only" / "project.json", R"({"name":"ignored"})");
  // The legacy document gives a numeric name and a space-separated updatedAt, which is read as
  // local time.
  write_text(root / "legacy" / "project.json", R"({"name":5,"id":"p2","durationSecs":7.5,"updatedAt":"2025-05-01 23:00:00"})");
  write_text(root / "legacy" / "thumbnail.jpg", "not really a jpeg");
  // A plain file at the root is no session, so the count below stays at four.
  write_text(root / "not_a_session.mp4", "x");

  // The cards come without running FFmpeg or ffprobe.
  auto bare = list_projects(root, testing::fixed_tools(4.25));
  // The bare listing leaves thumbnails unmade and a video's duration at 0. A numeric durationSecs
  // from a document is taken as it stands.
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(find(*bare, "both")->thumbnail_path);
  EXPECT_FALSE(fs::exists(root / "both" / "thumbnail.jpg"));
  EXPECT_EQ(find(*bare, "both")->duration_secs, 0);
  EXPECT_EQ(find(*bare, "p2")->duration_secs, 7.5);

  auto listed = list_and_complete(root, testing::fixed_tools(4.25));
  ASSERT_TRUE(listed) << listed.error();
  // The four are empty, both, raw_only and legacy. The loose mp4 is not counted.
  ASSERT_EQ(listed->size(), 4u);

  // With no document, the id and the name both fall back to the folder's name.
  const ProjectEntry* empty = find(*listed, "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "empty");
  EXPECT_FALSE(empty->has_video);
  EXPECT_FALSE(empty->video_path);
  EXPECT_FALSE(empty->thumbnail_path);
  EXPECT_EQ(empty->duration_secs, 0);
  // The path names the .tavletproj the folder would hold, even though none exists yet.
  EXPECT_EQ(empty->path, (root / "empty" / "project.tavletproj").string());
  // Without a document, both stamps are made in the 19-character space-separated form that the
  // legacy document's updatedAt uses.
  EXPECT_EQ(empty->created_at.size(), 19u);
  EXPECT_EQ(empty->updated_at.size(), 19u);

  const ProjectEntry* both = find(*listed, "both");
  ASSERT_TRUE(both);
  ASSERT_TRUE(both->video_path);
  // When both videos exist, the muxed one is chosen over the raw one.
  EXPECT_TRUE(both->video_path->ends_with("/both/muxed_screen.mp4"));
  ASSERT_TRUE(both->thumbnail_path) << "a thumbnail is made for a session with a video";
  // Over 100 bytes shows that a real picture was written, not an empty file.
  EXPECT_GT(fs::file_size(*both->thumbnail_path), 100u);
  EXPECT_EQ(both->duration_secs, 4.25);

  const ProjectEntry* raw_only = find(*listed, "p1");
  ASSERT_TRUE(raw_only);
  EXPECT_EQ(raw_only->name, "") << "an empty name in the document stays empty";
  EXPECT_TRUE(raw_only->video_path->ends_with("raw_screen.mp4"));
  EXPECT_TRUE(raw_only->path.ends_with("project.tavletproj"));
  EXPECT_EQ(raw_only->duration_secs, 4.25) << "a text durationSecs counts as 0, so the video is probed";

  const ProjectEntry* legacy = find(*listed, "p2");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->name, "legacy") << "a non-text name falls back to the folder name";
  EXPECT_TRUE(legacy->path.ends_with("project.json"));
  // There is no video in that folder, yet the thumbnail.jpg already there is still listed. The
  // duration 7.5 comes from the document without a probe.
  EXPECT_FALSE(legacy->has_video);
  EXPECT_TRUE(legacy->thumbnail_path);
  EXPECT_EQ(legacy->duration_secs, 7.5);

  // The folders just made are newest; then the local 23:00 stamp before the UTC 10:00 one.
  EXPECT_EQ((*listed)[2].id, "p2");
  // Worked: with TZ set to UTC, the local 23:00 stamp falls 13 hours after the 10:00 Z stamp of
  // the same day, so p2 sorts ahead of p1.
  EXPECT_EQ((*listed)[3].id, "p1");
}

// Large or broken documents are still listed, from their card keys alone.
TEST_F(ProjectListing, ALargeDocumentIsReadOnlyForTheKeysItsCardShows) {
  // A long project: its card keys first, megabytes of scenes after them.
  const std::string scenes(3 << 20, ' ');
  // The card keys come before 3 MiB of spaces, and all four card values are still read from them.
  write_text(dir_ / "long" / "project.tavletproj",
             R"({"version":"1.0.0","id":"long","name":"Long talk","createdAt":"2025-05-01T09:00:00.000Z",)"
             R"("updatedAt":"2025-05-02T10:00:00.000Z","durationSecs":3600.5,"scenes":[)" + scenes + "]}");
  // A name of 10 MB: no card shows it, and the listing does not read it.
  write_text(dir_ / "named" / "project.tavletproj",
             R"({"id":"named","name":")" + std::string(10 << 20, 'n') + R"(","durationSecs":2})");
  // Cut short past its card keys: listed all the same, with the folder's name
  // and what is wrong, as a small document that is no valid JSON.
  write_text(dir_ / "cut" / "project.tavletproj", R"({"id":"cut","name":"Cut","scenes":[)" + scenes);
  // Keys in name order, as a document written with sorted keys has them: the
  // scene's events stand between the name and the time of the last save.
  std::string events;
  while (events.size() < (3u << 20)) events += R"({"type":"move","timestamp_ms":12.5,"x_ratio":0.25,"name":"x"},)";
  // The events also hold "name" keys. The project's name must come from the top level, with its
  // escaped quotes decoded.
  write_text(dir_ / "sorted" / "project.tavletproj",
             R"({"createdAt":"2025-06-01T08:00:00.000Z","durationSecs":12,"id":"sorted","name":"Sorted \"talk\"",)"
             R"("scenes":[{"events":[)" + events + R"({}]}],"updatedAt":"2025-06-03T07:00:00.000Z","version":"1.0.0"})");

  // Nothing is completed here, so every duration comes from its document.
  auto listed = list_projects(dir_, testing::fixed_tools(1));
  ASSERT_TRUE(listed) << listed.error();
  // The cut document is among the four: a broken document gives a card, not a failed listing.
  ASSERT_EQ(listed->size(), 4u);
  const ProjectEntry* long_one = find(*listed, "long");
  ASSERT_TRUE(long_one);
  EXPECT_EQ(long_one->name, "Long talk");
  EXPECT_EQ(long_one->created_at, "2025-05-01T09:00:00.000Z");
  EXPECT_EQ(long_one->updated_at, "2025-05-02T10:00:00.000Z");
  EXPECT_EQ(long_one->duration_secs, 3600.5);
  EXPECT_FALSE(long_one->open_error);
  const ProjectEntry* named = find(*listed, "named");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name, "named") << "the folder's name stands for a name no card can show";
  const ProjectEntry* cut = find(*listed, "cut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->name, "cut");
  ASSERT_TRUE(cut->open_error);
  // An rfind at position 0 that returns 0 is a starts-with test.
  EXPECT_EQ(cut->open_error->rfind("Invalid project JSON format: ", 0), 0u) << *cut->open_error;
  const ProjectEntry* sorted = find(*listed, "sorted");
  ASSERT_TRUE(sorted);
  EXPECT_EQ(sorted->name, "Sorted \"talk\"");
  EXPECT_EQ(sorted->created_at, "2025-06-01T08:00:00.000Z");
  EXPECT_EQ(sorted->updated_at, "2025-06-03T07:00:00.000Z");
  EXPECT_EQ(sorted->duration_secs, 12.0);
  EXPECT_FALSE(sorted->open_error);
}

TEST_F(ProjectListing, ThumbnailsAreBoundedInMemoryAndTimeAndNotRetriedEveryScan) {
  // A picture whose frames need more than the bound (here 1 MiB: a 1920x1080
  // frame; for the program 128 MiB, a 16000x16000 one) is refused at once; a
  // decoder that hangs is ended; neither is tried again by the next scan.
  const auto root = dir_ / "Projects";
  // The small video is the only one whose thumbnail should succeed.
  testing::make_video(root / "small" / "raw_screen.mp4");
  {
    // The large video's 1920x1080 frames need more than the 1 MiB bound set below.
    fs::create_directories(root / "large");
    platform::SpawnOptions options;
    options.program = "ffmpeg";
    options.args = {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=10:duration=1",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast",
                    "file:" + (root / "large" / "raw_screen.mp4").string()};
    // Making the large video must itself finish within 60 s, or the test stops here.
    ASSERT_TRUE(platform::run_to_completion(options, std::chrono::seconds(60)));
  }
  testing::make_video(root / "hanging" / "raw_screen.mp4");
  const fs::path runs = dir_ / "runs.txt";
  const fs::path wrapper = dir_ / "ffmpeg_wrapper.sh";
  // The wrapper writes one line to runs.txt for each run, with its arguments. It sleeps 120 s for
  // any path that holds "hanging" and otherwise hands over to the real ffmpeg.
  write_text(wrapper, "#!/bin/sh\necho \"$*\" >> '" + runs.string() + "'\n"
                      "case \"$*\" in *hanging*) exec sleep 120 ;; esac\nexec ffmpeg \"$@\"\n");
  // owner_all includes execute, so the script can be run as the program.
  fs::permissions(wrapper, fs::perms::owner_all);
  auto tools = testing::fixed_tools(1);
  // Every thumbnail run now goes through the wrapper and is counted.
  tools.ffmpeg_path = [wrapper] { return wrapper.string(); };
  tools.thumbnail_max_alloc_bytes = 1u << 20;
  // Room for a real thumbnail on a loaded machine; the hanging one sleeps far longer.
  tools.thumbnail_timeout = std::chrono::seconds(5);
  // The number of lines is the number of FFmpeg runs so far.
  const auto lines = [&] {
    std::ifstream in(runs);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };

  const auto started = std::chrono::steady_clock::now();
  auto first = list_and_complete(root, tools);
  ASSERT_TRUE(first) << first.error();
  // Finishing under 60 s, against the 120 s sleep, shows that the hanging run was ended by the 5 s
  // timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_TRUE(find(*first, "small")->thumbnail_path);
  EXPECT_FALSE(find(*first, "large")->thumbnail_path);
  EXPECT_FALSE(find(*first, "hanging")->thumbnail_path);
  // There is one run per video: small, large and hanging.
  EXPECT_EQ(lines(), 3u);

  auto second = list_and_complete(root, tools);
  ASSERT_TRUE(second);
  // The second scan adds no runs. The two that failed are not tried again, and small keeps the
  // thumbnail it already has.
  EXPECT_EQ(lines(), 3u) << "a scan runs FFmpeg again for videos that failed";
  EXPECT_TRUE(find(*second, "small")->thumbnail_path);
}

TEST_F(ProjectListing, ABackslashInAFolderNameAndALinkedProjectsFolderList) {
  // The projects folder is a link to a folder elsewhere; one session's name holds a '\'.
  const fs::path elsewhere = dir_ / "Elsewhere";
  // In a C++ literal, '\\' is a single backslash, which is an ordinary character in a POSIX folder
  // name.
  testing::make_video(elsewhere / "Demo\\Take" / "raw_screen.mp4");
  fs::create_directories(dir_ / "Videos");
  // The root itself is a directory symlink to Elsewhere.
  fs::create_directory_symlink(elsewhere, dir_ / "Videos" / "Tavlet");
  const fs::path root = dir_ / "Videos" / "Tavlet";
  auto listed = list_and_complete(root, testing::fixed_tools(1));
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  const ProjectEntry& entry = listed->front();
  EXPECT_EQ(entry.name, "Demo\\Take");
  // session_dir keeps the path through the link, not the resolved target.
  EXPECT_EQ(entry.session_dir, (root / "Demo\\Take").string());
  ASSERT_TRUE(entry.video_path);
  // The path still reaches the file, so the backslash was not taken as a separator.
  EXPECT_TRUE(fs::exists(*entry.video_path)) << *entry.video_path;
  ASSERT_TRUE(entry.thumbnail_path);
  EXPECT_TRUE(fs::exists(*entry.thumbnail_path)) << *entry.thumbnail_path;
}

TEST_F(ProjectListing, AnEntryThatCannotBeReadIsSkippedAndTheRestListed) {
  const auto root = dir_;
  fs::create_directories(root / "a_session");
  fs::create_directories(root / "z_session");
  fs::create_symlink("loop_b", root / "loop_a");  // resolving it never ends
  fs::create_symlink("loop_a", root / "loop_b");
  // The dangling link points at a target that was never made.
  fs::create_symlink(root / "gone", root / "dangling");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Output is captured so that the skip messages can be searched for.
  auto listed = list_projects(root, testing::fixed_tools(1));
  const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> ids;
  for (const auto& e : *listed) ids.push_back(e.id);
  std::sort(ids.begin(), ids.end());
  // The ids are sorted so that the check does not depend on the listing's newest-first order.
  EXPECT_EQ(ids, (std::vector<std::string>{"a_session", "z_session"}));
  for (const char* name : {"loop_a", "loop_b"}) {
    // Each looping link is reported with a "Skipping" line that names its full path.
    EXPECT_NE(log.find("Skipping '" + (root / name).string() + "' in the projects folder: "), std::string::npos)
        << log;
  }
  // The dangling link is dropped without any message.
  EXPECT_EQ(log.find("dangling"), std::string::npos) << log;
}

TEST_F(ProjectListing, ASessionLinkedInFromElsewhereIsNotListed) {
  const auto root = dir_ / "Tavlet";
  const auto elsewhere = dir_ / "other_disk" / "Talk_1";
  testing::write_text(elsewhere / "raw_screen.mp4", "video");
  testing::write_text(root / "Own_1" / "raw_screen.mp4", "video");
  // The link lives inside the root but points at a folder outside it.
  fs::create_directory_symlink(elsewhere, root / "Linked_Talk");
  auto listed = list_projects(root, testing::fixed_tools(1));
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().id, "Own_1");
  // Neither can be done with it: it names a folder outside the projects folder.
  EXPECT_FALSE(delete_project_session(root, (root / "Linked_Talk").string()));
  // The linked folder's file survives the refused delete.
  EXPECT_TRUE(fs::exists(elsewhere / "raw_screen.mp4"));
}

TEST_F(ProjectListing, EntryJsonKeepsFieldOrder) {
  // The aggregate fields run in order: id, name, path, session_dir, the two stamps, duration,
  // has_video, video_path and thumbnail_path. open_error is left defaulted.
  ProjectEntry entry{"i", "n", "p", "s", "c", "u", 1.5, true, std::string("v"), std::nullopt};
  // Empty optionals are written as null, not left out.
  EXPECT_EQ(to_json(entry).dump(),
            R"({"id":"i","name":"n","path":"p","session_dir":"s","created_at":"c","updated_at":"u","duration_secs":1.5,"has_video":true,"video_path":"v","thumbnail_path":null,"open_error":null})");
}

TEST_F(ProjectListing, EqualStampsKeepEnumerationOrder) {
  std::vector<ProjectEntry> entries(3);
  entries[0].id = "a";
  entries[1].id = "b";
  entries[2].id = "c";
  // a and b share one stamp in the local form, and c alone is newer.
  for (auto& e : entries) e.updated_at = "2025-01-01 10:00:00";
  entries[2].updated_at = "2026-01-01T00:00:00.000Z";
  // Expected c, a, b: the newest comes first, and the tie between a and b keeps the input order.
  sort_newest_first(entries);
  EXPECT_EQ(entries[0].id, "c");
  EXPECT_EQ(entries[1].id, "a");
  EXPECT_EQ(entries[2].id, "b");
}

}  // namespace
}  // namespace tavlet::project
