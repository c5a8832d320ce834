// The keyframe-only proxy on real generated clips, its arguments and its
// clean-up.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "export/keyframe_proxy.h"
#include "served_test_util.h"

namespace tavlet::served_test {
namespace {

// Generates an H.264 clip with AAC audio from FFmpeg's test pattern and a 440 Hz sine, 160x120 at
// 10 fps, so 20 frames fill the 2 s cap; the GOP of 50 keeps the source's keyframes sparse, so an
// all-keyframe proxy shows the re-encode did it.
void make_clip(const std::string& path, int frames) {
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi", "-i", "sine=frequency=440",
              "-frames:v", std::to_string(frames), "-t", "2", "-c:v", "libx264", "-g", "50", "-c:a", "aac",
              "-shortest", path});
}

std::vector<std::string> first_fields(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The first frame carries side data: "1," and an empty line of its own.
    line = line.substr(0, line.find(','));
    // Empty remainders, such as the blank side-data line, are skipped so the result holds one
    // entry per frame.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Each encoder gets -y, the input, -c:v and its name, then its own options, then -an and the
// output; every option list holds "-g 1", a GOP of one, and h264_vaapi is expected to get the same
// options as libx264.
TEST(KeyframeProxy, ArgumentsPerEncoder) {
  using Args = std::vector<std::string>;
  struct Case {
    const char* encoder;
    Args options;
  };
  const std::vector<Case> cases = {
      {"h264_nvenc", {"-preset", "p1", "-g", "1", "-cq", "12"}},
      {"h264_amf", {"-quality", "speed", "-g", "1"}},
      {"h264_qsv", {"-preset", "veryfast", "-g", "1"}},
      {"libx264", {"-preset", "ultrafast", "-g", "1", "-crf", "12"}},
      {"h264_vaapi", {"-preset", "ultrafast", "-g", "1", "-crf", "12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoder);
    Args expected = {"-y", "-i", "/s/muxed_screen.mp4", "-c:v", c.encoder};
    expected.insert(expected.end(), c.options.begin(), c.options.end());
    expected.insert(expected.end(), {"-an", "/s/export_keyframe.mp4"});
    EXPECT_EQ(exporter::keyframe_proxy_args("/s/muxed_screen.mp4", "/s/export_keyframe.mp4", c.encoder), expected);
  }
  // A relative folder (or one named like an option or a protocol) reaches FFmpeg as a plain file.
  EXPECT_EQ(exporter::keyframe_proxy_args("-s/raw_screen.mp4", "http:x/export_keyframe.mp4", "libx264").at(2),
            "file:-s/raw_screen.mp4");
  // The input is checked at index 2, right after "-y" and "-i", and the output as the last
  // argument; both receive the file: prefix.
  EXPECT_EQ(exporter::keyframe_proxy_args("-s/raw_screen.mp4", "http:x/export_keyframe.mp4", "libx264").back(),
            "file:http:x/export_keyframe.mp4");
}

// A joined path has one separator whether or not the folder ends in a slash, and an empty folder
// leaves the bare file name.
TEST(KeyframeProxy, PathJoins) {
  EXPECT_EQ(exporter::join_session_path("/x/s1", "export_keyframe.mp4"), "/x/s1/export_keyframe.mp4");
  EXPECT_EQ(exporter::join_session_path("/x/s1/", "export_keyframe.mp4"), "/x/s1/export_keyframe.mp4");
  EXPECT_EQ(exporter::join_session_path("", "export_keyframe.mp4"), "export_keyframe.mp4");
}

TEST(KeyframeProxy, RealProxyHasOnlyKeyFramesAndNoAudio) {
  TempFolder session;
  make_clip(session.file("muxed_screen.mp4"), 20);
  make_clip(session.file("raw_screen.mp4"), 10);
  auto state = session_only_state();
  const auto answer = call(state, "prepare_export_keyframes", nlohmann::json{{"sessionDir", session.path()}}.dump());
  ASSERT_TRUE(answer.ok) << answer.text;
  const std::string proxy = session.file("export_keyframe.mp4");
  // The answer is the proxy's path encoded as a JSON string, quotes included.
  EXPECT_EQ(answer.text, nlohmann::json(proxy).dump());

  // A single "video" line from the stream listing means the proxy holds no audio stream.
  EXPECT_EQ(ffprobe_text({"-show_entries", "stream=codec_type", "-of", "csv=p=0", proxy}), "video\n");
  // key_frame is 1 for each keyframe; first_fields drops the blank side-data line so one flag
  // remains per frame.
  const auto key_flags = first_fields(ffprobe_text({"-select_streams", "v", "-show_entries", "frame=key_frame", "-of", "csv=p=0", proxy}));
  EXPECT_EQ(key_flags.size(), 20u);  // made from muxed_screen.mp4, not the shorter raw one
  EXPECT_TRUE(std::ranges::all_of(key_flags, [](const std::string& f) { return f == "1"; }));
}

TEST(KeyframeProxy, RawScreenWhenThereIsNoMuxedOneAndErrors) {
  TempFolder session, empty;
  make_clip(session.file("raw_screen.mp4"), 5);
  // With only raw_screen.mp4 present, that clip is the source; the trailing slash on the folder
  // still gives a single-slash proxy path.
  auto made = exporter::prepare_keyframe_proxy_with(session.path() + "/", tools::find_ffmpeg(), "libx264");
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_EQ(*made, session.file("export_keyframe.mp4"));

  auto state = session_only_state();
  // A folder with neither source clip gives an error answer with this fixed text.
  const auto none = call(state, "prepare_export_keyframes", nlohmann::json{{"sessionDir", empty.path()}}.dump());
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.text, "No source video found in session directory");

  // A program path with nothing behind it fails at launch, and the launch error's text follows a
  // fixed prefix.
  auto missing_program = exporter::prepare_keyframe_proxy_with(session.path(), empty.file("no-ffmpeg"), "libx264");
  ASSERT_FALSE(missing_program.has_value());
  EXPECT_TRUE(missing_program.error().starts_with("FFmpeg launch error: ")) << missing_program.error();

  // Here FFmpeg starts but the unknown encoder makes the run fail, which yields the generic
  // message rather than a launch error.
  auto broken = exporter::prepare_keyframe_proxy_with(session.path(), tools::find_ffmpeg(), "no_such_encoder");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), "Failed to generate keyframe-only proxy video");
}

TEST(KeyframeProxy, CleanupTwiceIsHarmlessAndLeavesOtherThingsAlone) {
  TempFolder session;
  std::ofstream(session.file("export_keyframe.mp4")) << "proxy";
  auto state = session_only_state();
  const std::string args = nlohmann::json{{"sessionDir", session.path()}}.dump();

  // Standard output is captured to count how many times the clean-up logs a deletion.
  testing::internal::CaptureStdout();
  const auto first = call(state, "cleanup_export_keyframes", args);
  const auto second = call(state, "cleanup_export_keyframes", args);
  const std::string out = testing::internal::GetCapturedStdout();
  // Both calls answer JSON null; the second finds no file, which is not an error.
  EXPECT_EQ(first.text, "null");
  EXPECT_EQ(second.text, "null");
  EXPECT_FALSE(std::filesystem::exists(session.file("export_keyframe.mp4")));
  EXPECT_EQ(out, "[OfflineExport] Cleaned up keyframe proxy video.\n");  // once: nothing the second time

  // A folder under the proxy's name is not ours to delete.
  std::filesystem::create_directories(session.file("export_keyframe.mp4/keep"));
  // The call still answers null when the path is a directory rather than a file, and the folder's
  // contents survive.
  EXPECT_EQ(call(state, "cleanup_export_keyframes", args).text, "null");
  EXPECT_TRUE(std::filesystem::exists(session.file("export_keyframe.mp4/keep")));
}

}  // namespace
}  // namespace tavlet::served_test
