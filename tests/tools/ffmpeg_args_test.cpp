/*
 * Checks how paths are made into FFmpeg arguments. ffmpeg_file_arg adds a file: prefix to anything
 * that is not absolute. to_ffmpeg_path escapes a path both for a quoted filter option and for the
 * graph around it. A parameterised suite then has real FFmpeg load an image, through a movie
 * source, from folders whose names hold graph-special characters, both inline and from a script
 * file.
 */
#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "tool_test_support.h"
#include "tools/ffmpeg_args.h"

namespace tavlet::tools {
namespace {

using namespace std::chrono_literals;

// A leading "-" would read as an option, and prefixes such as http:, concat: or pipe: as
// protocols. The file: prefix forces every one of them to be a plain file.
TEST(FfmpegFileArg, AbsolutePathsStayAndOthersCannotBeOptionsOrProtocols) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/user/Videos/a.mp4", "/home/user/Videos/a.mp4"},
      {"-i", "file:-i"},
      {"http://example.invalid/x.mp4", "file:http://example.invalid/x.mp4"},
      {"concat:a.mp4|b.mp4", "file:concat:a.mp4|b.mp4"},
      {"pipe:1", "file:pipe:1"},
      {"rel/x.mp4", "file:rel/x.mp4"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(ffmpeg_file_arg(in), out);
  }
}

// Brackets, commas and semicolons stay literal inside the graph's quotes. Colon, equals, space and
// backslash get a backslash, a single quote gets the longest escape, and a relative path gets an
// escaped file: prefix.
TEST(ToFfmpegPath, EscapesBothLevels) {
  const std::pair<const char*, const char*> cases[] = {
      {"/plain/path/_webcam_mask.png", "/plain/path/_webcam_mask.png"},
      {"/graph/only[a],b;c.png", "/graph/only[a],b;c.png"},  // literal inside the quotes
      {"/a:b", R"(/a\:b)"},
      {"/a=b", R"(/a\=b)"},
      {"/a b", R"(/a\ b)"},
      {R"(/a\b)", R"(/a\\b)"},
      {"/a'b", R"(/a\'\''b)"},
      {"rel.png", R"(file\:rel.png)"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(to_ffmpeg_path(in), out);
  }
}

// FFmpeg itself must read the image back through a movie source whose folder
// name holds every character that means something in a filter graph.
class MovieSourcePath : public ::testing::TestWithParam<const char*> {
 protected:
  // One 16x16 image of colour 0x3366cc, made once and copied into each folder.
  static void SetUpTestSuite() {
    // Kept on the heap so it lives across the whole suite; TearDownTestSuite deletes it.
    source_dir_ = new test::TempDir("movie_src");
    platform::SpawnOptions make;
    make.program = "ffmpeg";
    make.args = {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x3366cc:s=16x16", "-frames:v", "1",
                 ffmpeg_file_arg(source_dir_->str("mask.png"))};
    make.stderr_mode = platform::StdioMode::Pipe;
    auto made = platform::run_to_completion(make, 30s);
    ASSERT_TRUE(made && made->status.success()) << (made ? made->stderr_text : made.error());
  }
  static void TearDownTestSuite() { delete source_dir_; }
  static test::TempDir* source_dir_;
};
test::TempDir* MovieSourcePath::source_dir_ = nullptr;

TEST_P(MovieSourcePath, FfmpegLoadsTheImage) {
  test::TempDir dir("movie");
  const auto folder = dir.path() / GetParam();
  std::filesystem::create_directories(folder);
  const std::string image = (folder / "mask.png").string();
  std::filesystem::copy_file(source_dir_->path() / "mask.png", image);

  // The escaped path sits inside single quotes, as the escaping expects.
  const std::string graph = "movie='" + to_ffmpeg_path(image) + "',format=rgb24[out]";
  const std::string script = dir.str("graph.txt");
  test::write_file(script, graph);
  for (const auto& graph_args : std::vector<std::vector<std::string>>{
           {"-filter_complex", graph}, {"-filter_complex_script", ffmpeg_file_arg(script)}}) {
    SCOPED_TRACE(graph_args[0]);
    platform::SpawnOptions read;
    read.program = "ffmpeg";
    read.args = {"-v", "error"};
    read.args.insert(read.args.end(), graph_args.begin(), graph_args.end());
    read.args.insert(read.args.end(), {"-map", "[out]", "-frames:v", "1", "-f", "rawvideo", "-"});
    read.stdout_mode = platform::StdioMode::Pipe;
    read.stderr_mode = platform::StdioMode::Pipe;
    auto run = platform::run_to_completion(read, 30s);
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE(run->status.success()) << graph << "\n" << run->stderr_text;
    // rgb24 is 3 bytes per pixel, so 16*16*3 = 768 bytes for one frame.
    ASSERT_EQ(run->stdout_text.size(), 16u * 16u * 3u);
    // The colour, within the rounding of FFmpeg's YUV-to-RGB conversion.
    EXPECT_NEAR(static_cast<unsigned char>(run->stdout_text[0]), 0x33, 4);
    EXPECT_NEAR(static_cast<unsigned char>(run->stdout_text[1]), 0x66, 4);
    EXPECT_NEAR(static_cast<unsigned char>(run->stdout_text[2]), 0xcc, 4);
  }
}

// Together the names hold quotes, doubled quotes, commas, semicolons, brackets, equals, colon,
// backslash, spaces and a trailing space.
INSTANTIATE_TEST_SUITE_P(FolderNames, MovieSourcePath,
                         ::testing::Values("Bob's demo, v2 [a];b=c", R"(all ' , ; [ ] = : \ in one)",
                                           "key=value ''quotes'' trailing space "));

}  // namespace
}  // namespace tavlet::tools
