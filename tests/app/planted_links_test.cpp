// Links planted in a session folder received from someone else, under the
// names the program writes or reads, and an export over its own input: every
// command goes through the dispatcher to the real bodies and FFmpeg.
#include "app/session_fixture.h"

namespace tavlet::app {
namespace {

using PlantedLinks = testing::SessionTest;
using testing::read;
namespace fs = std::filesystem;

TEST_F(PlantedLinks, LinksPlantedInASessionAreNeitherFollowedNorWrittenThrough) {
  const fs::path s = root_ / "Recording_2";
  video(s / "raw_screen.mp4");
  video(root_ / "Recording_3" / "raw_screen.mp4");
  // Every name the program writes by itself in a session.
  fs::create_symlink(home_ / "victim.txt", s / "export_keyframe.mp4");
  fs::create_symlink(home_ / "victim.txt", s / "concat_list_raw_screen.mp4.txt");
  fs::create_symlink(home_ / "victim.txt", s / "temp_raw_screen.mp4");
  fs::create_symlink(home_ / "created_by_thumbnail.jpg", s / "thumbnail.jpg");

  // prepare_export_keyframes has to replace the planted export_keyframe.mp4 link with a regular
  // file of its own instead of writing through it. The reply names that path, the path is no
  // longer a symlink, and it now holds data.
  const std::string proxy = call("prepare_export_keyframes", R"({"sessionDir":)" + q(s) + "}");
  EXPECT_EQ(proxy, "ok:" + q(s / "export_keyframe.mp4"));
  EXPECT_FALSE(fs::is_symlink(s / "export_keyframe.mp4"));
  EXPECT_GT(fs::file_size(s / "export_keyframe.mp4"), 0u);

  // Appending a recorded session and an imported video into s both go through the concat-list and
  // temp names that were planted above as links to victim.txt.
  const std::string appended = call("append_recorded_session", R"({"targetDir":)" + q(s) + R"(,"sourceDir":)" +
                                                                   q(root_ / "Recording_3") + "}");
  EXPECT_TRUE(appended.starts_with("ok:")) << appended;
  const std::string imported = call("append_imported_video", R"({"targetDir":)" + q(s) + R"(,"videoPath":)" +
                                                                 q(root_ / "Recording_3" / "raw_screen.mp4") + "}");
  EXPECT_TRUE(imported.starts_with("ok:")) << imported;

  // Listing recent projects makes thumbnails. victim.txt still reading "keep me" shows that none
  // of the three links to it was written through. The absence of created_by_thumbnail.jpg shows
  // that the thumbnail link was not followed either.
  const std::string listed = call("list_recent_projects", "{}");
  EXPECT_TRUE(listed.starts_with("ok:")) << listed;
  EXPECT_EQ(read(home_ / "victim.txt"), "keep me");
  EXPECT_FALSE(fs::exists(home_ / "created_by_thumbnail.jpg"));

  // Inputs that lead outside the session are refused, not read.
  const fs::path t = root_ / "Recording_4";
  fs::create_directories(t);
  // Here the input itself is the link: Recording_4's raw_screen.mp4 points into Recording_3. Both
  // commands answer with an error that names the link, rather than reading the video it points to.
  fs::create_symlink(root_ / "Recording_3" / "raw_screen.mp4", t / "raw_screen.mp4");
  EXPECT_EQ(call("prepare_export_keyframes", R"({"sessionDir":)" + q(t) + "}"),
            "err:The session video '" + (t / "raw_screen.mp4").string() + "' leads outside the session folder");
  EXPECT_EQ(call("append_recorded_session", R"({"targetDir":)" + q(root_ / "Recording_3") + R"(,"sourceDir":)" +
                                                q(t) + "}"),
            "err:'" + (t / "raw_screen.mp4").string() + "' leads outside its session folder");
}

TEST_F(PlantedLinks, RecordedMediaAreNeverAnOutput) {
  const fs::path s = root_ / "Recording_5";
  video(s / "raw_screen.mp4");
  write(s / "mic_track.wav", "RIFF");
  const auto size = fs::file_size(s / "raw_screen.mp4");
  // The output names the source video again, spelled with "/./". A plain string comparison would
  // see two different paths, but the export must still treat them as one file.
  const std::string same = (s / "." / "raw_screen.mp4").string();
  const std::string config = R"({"config":{"input_video_path":)" + q(s / "raw_screen.mp4") +
                             R"(,"input_audio_path":)" + q(s / "raw_screen.mp4") + R"(,"output_path":")" + same +
                             R"(","resolution":"1080p","fps":30,"format":"mp4","in_time_ms":0,"out_time_ms":1000}})";
  EXPECT_EQ(call("export_video_session", config),
            "err:Export failed: the output file '" + same + "' is one of the recording's source files");
  // The refusal comes before anything is written, so the source video keeps its original size.
  EXPECT_EQ(fs::file_size(s / "raw_screen.mp4"), size);

  // Even as the current session, whose folder the page may write into.
  state_.current_session_dir->set(s.string());
  // Every one of these four recorded-media names is refused in the current session. This holds
  // whether or not the file exists: muxed_screen.mp4 and system_audio_track.wav were never created
  // here.
  for (const char* name : {"raw_screen.mp4", "mic_track.wav", "muxed_screen.mp4", "system_audio_track.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call("write_binary_file", R"({"path":)" + q(s / name) + R"(,"data":[1,2,3]})"),
              "err:Refusing to write '" + (s / name).string() + "': a session's recorded media cannot be overwritten");
  }
  EXPECT_EQ(fs::file_size(s / "raw_screen.mp4"), size);
  EXPECT_EQ(read(s / "mic_track.wav"), "RIFF");
  // raw_webcam.webm is not in that list and is written. This shows the refusal is by file name,
  // not a ban on writing into the session folder.
  EXPECT_EQ(call("write_binary_file", R"({"path":)" + q(s / "raw_webcam.webm") + R"(,"data":[1,2,3]})"), "ok:null");
}

}  // namespace
}  // namespace tavlet::app
