#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/child_process.h"
#include "tool_test_support.h"
#include "tools/ffmpeg_args.h"
#include "tools/media_probe.h"

namespace tavlet::tools {
namespace {

using namespace std::chrono_literals;

// A 12.5 s clip (125 frames at 10 fps) in a folder whose name has blanks.
class RealProbe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir("probe");
    clip_ = new std::string(dir_->str("my clips/twelve and a half.mp4"));
    std::filesystem::create_directories(dir_->path() / "my clips");
    platform::SpawnOptions make;
    make.program = "ffmpeg";
    make.args = {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x64:r=10:d=12.5",
                 "-c:v", "libx264", "-pix_fmt", "yuv420p", ffmpeg_file_arg(*clip_)};
    make.stderr_mode = platform::StdioMode::Pipe;
    auto made = platform::run_to_completion(make, 60s);
    ASSERT_TRUE(made && made->status.success()) << (made ? made->stderr_text : made.error());
  }
  static void TearDownTestSuite() {
    delete clip_;
    delete dir_;
  }
  static test::TempDir* dir_;
  static std::string* clip_;
};
test::TempDir* RealProbe::dir_ = nullptr;
std::string* RealProbe::clip_ = nullptr;

TEST_F(RealProbe, GeneratedClipMeasuresTwelveAndAHalfSeconds) {
  auto seconds = get_video_duration(*clip_);
  ASSERT_TRUE(seconds) << seconds.error();
  EXPECT_DOUBLE_EQ(*seconds, 12.5);
  EXPECT_EQ(probe_format_duration(*clip_), 12500u);
  auto stream = probe_video_stream(*clip_);
  ASSERT_TRUE(stream);
  EXPECT_NEAR(*stream, 12.5, 0.001);
}

TEST_F(RealProbe, OneRunGivesSizeLengthAndSound) {
  const auto facts = probe_media_facts_with("ffprobe", *clip_);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->width, 64u);
  EXPECT_EQ(facts->height, 64u);
  ASSERT_TRUE(facts->video_length_s);
  EXPECT_NEAR(*facts->video_length_s, 12.5, 0.001);
  EXPECT_FALSE(facts->has_audio);
}

TEST_F(RealProbe, MissingFileIsAParseFailure) {
  const std::string missing = dir_->str("no such file.mp4");
  auto seconds = get_video_duration(missing);
  ASSERT_FALSE(seconds);
  EXPECT_EQ(seconds.error(), "Failed to parse duration");
  EXPECT_FALSE(probe_format_duration(missing));
  EXPECT_FALSE(probe_video_stream(missing));
}

TEST_F(RealProbe, AFifoCannotBlockTheCaller) {
  const std::string fifo = dir_->str("stuck.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  auto seconds = get_video_duration_with("ffprobe", fifo, 300ms);
  ASSERT_FALSE(seconds);
  EXPECT_EQ(seconds.error(), "ffprobe did not finish within 0.3 s");
  EXPECT_FALSE(probe_video_stream_with("ffprobe", fifo, 300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(MissingFfprobe, StartFailureTextIsReturned) {
  auto seconds = get_video_duration_with("/nonexistent/ffprobe", "/tmp/x.mp4");
  ASSERT_FALSE(seconds);
  EXPECT_NE(seconds.error().find("/nonexistent/ffprobe"), std::string::npos) << seconds.error();
  EXPECT_FALSE(probe_format_duration_with("/nonexistent/ffprobe", "/tmp/x.mp4"));
  EXPECT_FALSE(probe_video_stream_with("/nonexistent/ffprobe", "/tmp/x.mp4"));
}

// A stand-in ffprobe that answers the format query with `format_out` and the
// stream query with `stream_out`, and records its arguments.
std::string fake_ffprobe(const test::TempDir& dir, const std::string& format_out, const std::string& stream_out) {
  test::write_file(dir.path() / "format.txt", format_out);
  test::write_file(dir.path() / "stream.txt", stream_out);
  return test::write_script(dir.path() / "ffprobe",
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + dir.str("args.txt") +
                                "'\n"
                                "case \"$*\" in *format=duration*) cat '" + dir.str("format.txt") +
                                "';; *) cat '" + dir.str("stream.txt") + "';; esac");
}

TEST(FakeProbe, FormatDurationTable) {
  struct Case {
    const char* output;
    std::optional<uint64_t> ms;
    bool parses;
  };
  const Case cases[] = {
      {"12.345600\n", 12345, true}, {"N/A\n", std::nullopt, false}, {"", std::nullopt, false},
      {"0.000000\n", std::nullopt, true}, {"-3\n", std::nullopt, true}, {" \t1e1 \r\n", 10000, true},
      {"12,5\n", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    test::TempDir dir("fakeprobe");
    const std::string probe = fake_ffprobe(dir, c.output, "");
    EXPECT_EQ(probe_format_duration_with(probe, "/x.mp4"), c.ms);
    auto seconds = get_video_duration_with(probe, "/x.mp4");
    EXPECT_EQ(seconds.has_value(), c.parses);
    if (!c.parses) EXPECT_EQ(seconds.error(), "Failed to parse duration");
  }
}

TEST(FakeProbe, ArgumentsAreExactAndPathsCannotBeOptions) {
  test::TempDir dir("fakeprobe");
  const std::string probe = fake_ffprobe(dir, "1\n", "");
  ASSERT_TRUE(get_video_duration_with(probe, "-rf my.mp4"));
  EXPECT_EQ(test::read_file(dir.path() / "args.txt"),
            "-v\nerror\n-show_entries\nformat=duration\n-of\ndefault=noprint_wrappers=1:nokey=1\nfile:-rf my.mp4\n");
}

TEST(FakeProbe, VideoStreamTable) {
  struct Case {
    const char* stream_out;
    const char* format_out;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"duration=4.5\nnb_frames=300\nr_frame_rate=30/1\n", "9\n", 4.5},
      {"duration=0.04\r\nnb_frames=300\r\nr_frame_rate=30/1\r\n", "9\n", 10.0},
      {"duration=0.05\nnb_frames=300\nr_frame_rate=30/1\n", "9\n", 10.0},
      {"duration=0.051\n", "9\n", 0.051},
      {"r_frame_rate=0/0\nnb_frames=N/A\nduration=N/A\n", "7.25\n", 7.25},
      {"nb_frames=+90\nr_frame_rate=30000/1001\n", "9\n", 90.0 / (30000.0 / 1001.0)},
      {"nb_frames=0\nr_frame_rate=30/1\n", "2.5\n", 2.5},
      {"duration=3=4\n  duration=2.0  \nduration=bad\n", "9\n", 2.0},  // bad values keep the earlier one
      {"DURATION=5\n", "N/A\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream_out);
    test::TempDir dir("fakeprobe");
    const std::string probe = fake_ffprobe(dir, c.format_out, c.stream_out);
    auto seconds = probe_video_stream_with(probe, "/x.mp4");
    ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
    if (c.seconds) EXPECT_DOUBLE_EQ(*seconds, *c.seconds);
  }
}

// The joint answer's streams in any order: the first video stream gives the
// size and the length (by the single-stream probe's rules, then the
// container's duration), any audio stream the sound.
TEST(MediaFacts, ParseTable) {
  struct Case {
    const char* name;
    std::string output;
    std::optional<uint32_t> width, height;
    std::optional<double> length_s;
    bool audio;
  };
  const std::string video = "[STREAM]\ncodec_type=video\nwidth=1920\nheight=1080\nr_frame_rate=30/1\n";
  const std::string audio = "[STREAM]\ncodec_type=audio\nr_frame_rate=0/0\nduration=9.000000\nnb_frames=400\n[/STREAM]\n";
  const std::string format = "[FORMAT]\nduration=7.2509\n[/FORMAT]\n";
  const Case cases[] = {
      {"video and audio", video + "duration=6.000000\nnb_frames=180\n[/STREAM]\n" + audio + format, 1920, 1080, 6.0,
       true},
      {"audio first, CRLF", audio + video + "duration=N/A\r\nnb_frames=300\r\n[/STREAM]\r\n" + format, 1920, 1080,
       10.0, true},
      {"container's length, in whole ms", video + "duration=N/A\nnb_frames=N/A\n[/STREAM]\n" + format, 1920, 1080,
       7.25, false},
      {"second video stream ignored",
       video + "duration=2.5\n[/STREAM]\n[STREAM]\ncodec_type=video\nwidth=64\nheight=64\nduration=9\n[/STREAM]\n",
       1920, 1080, 2.5, false},
      {"no size without both", "[STREAM]\ncodec_type=video\nwidth=1920\nheight=0\nduration=3\n[/STREAM]\n",
       std::nullopt, std::nullopt, 3.0, false},
      {"sound only", audio + format, std::nullopt, std::nullopt, 7.25, true},
      {"nothing", "", std::nullopt, std::nullopt, std::nullopt, false},
      {"not sections", "codec_type=audio\nwidth=5\nheight=5\nduration=4\n", std::nullopt, std::nullopt,
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaFacts facts = parse_media_facts(c.output);
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);
    ASSERT_EQ(facts.video_length_s.has_value(), c.length_s.has_value());
    if (c.length_s) EXPECT_DOUBLE_EQ(*facts.video_length_s, *c.length_s);
    EXPECT_EQ(facts.has_audio, c.audio);
  }
}

}  // namespace
}  // namespace tavlet::tools
