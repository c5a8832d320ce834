/*
 * Checks the ffmpeg argument lists for an export. These cover the main encoder fed raw frames on
 * stdin, the webcam decoder and its timing, the capture manifest rules, and when the webcam file
 * is used. They also cover long filter graphs moved into a script file, the screen decoder with
 * speed correction, and the trimming of captured stderr. The fixture gives each test its own
 * session folder in the temp directory, removes it afterwards, and sets 30 fps at 1280x720 with a
 * partial output file name. Expected lists are built by joining fixed argument groups.
 */
#include "export/export_encoder_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/export_pipeline.h"
#include "export/export_webcam_feed.h"

namespace tavlet::exporter {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Frames come in as raw yuv420p on stdin at the work size and rate, so input 0 is the video and
// audio files follow from input 1.
const Args kPipe = {"-y", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt",
                    "yuv420p", "-s", "1280x720", "-framerate", "30", "-i", "-"};
// The default software encoder settings; the part after the codec name also serves as the fallback
// for unknown encoder names.
const Args kX264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-threads", "0",
                    "-pix_fmt", "yuv420p"};
// The composed frames' matrix and range, said in the stream.
const Args kBt601 = {"-colorspace", "smpte170m", "-color_range", "tv"};

// Joins the groups in the order given.
Args cat(std::initializer_list<Args> parts) {
  Args out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class EncoderCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test so that tests never share files.
    dir = fs::temp_directory_path() /
          ("tavlet_enc_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    cfg.session_dir = dir.string();
    cfg.output_path = "/out/final.mp4";
    in.config = &cfg;
    in.fps = 30;
    in.work = {1280, 720};
    in.output = {1280, 720};
    in.output_file = "/out/final.mp4.partial.mp4";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  OfflineExportConfig cfg;
  EncoderCommandInputs in;
};

TEST_F(EncoderCommandTest, NoWebcamNoAudioNoScaling) {
  // With no audio the command maps only the piped video and disables audio; with no scaling it has
  // no filter graph. The command writes to output_file, not output_path.
  EXPECT_EQ(build_encoder_command(in),
            cat({kPipe, kX264, kBt601, {"-map", "0:v:0", "-an", "-movflags", "+faststart", "-f", "mp4",
                                "/out/final.mp4.partial.mp4"}}));
}

TEST_F(EncoderCommandTest, UpscaleAndTrimmedAudio) {
  in.output = {1920, 1080};
  in.needs_upscale = true;
  // The microphone track becomes input 1, and the graph refers to it as [1:a].
  in.audio = {{"/s/mic_track.wav"}, true};
  cfg.enhance_audio = false;
  cfg.in_time_ms = 1500;
  cfg.out_time_ms = 4000;
  const std::string graph =
      "[0:v]scale=1920:1080:flags=bicubic[v_out];[1:a]aformat=channel_layouts=stereo:"
      "sample_rates=48000,afade=t=in:ss=0:d=0.04,aformat=channel_layouts=stereo:"
      "sample_rates=48000,alimiter=limit=0.97[a]";
  // The audio input seeks to in, 1.5 s, and is limited to out minus in, 4.0 − 1.5 = 2.5 s. The
  // upscale runs through the graph, so video is mapped from [v_out].
  EXPECT_EQ(build_encoder_command(in),
            cat({kPipe, {"-ss", "1.500", "-t", "2.500", "-i", "/s/mic_track.wav"}, kX264, kBt601,
                 {"-filter_complex", graph, "-map", "[v_out]", "-c:a", "aac", "-b:a", "256k", "-ac",
                  "2", "-map", "[a]", "-movflags", "+faststart", "-f", "mp4", "/out/final.mp4.partial.mp4"}}));
  // Out at or before in: no length limit.
  cfg.out_time_ms = 1500;
  auto args = build_encoder_command(in);
  EXPECT_EQ(std::find(args.begin(), args.end(), "-t"), args.end());
}

TEST_F(EncoderCommandTest, EncoderOptions) {
  // Names are matched exactly, so the upper-case H264_NVENC falls back to the x264 options without
  // the codec name.
  EXPECT_EQ(encoder_video_options("h264_nvenc"),
            (Args{"-preset", "p5", "-tune", "hq", "-rc", "vbr", "-cq", "19", "-b:v", "0", "-pix_fmt", "yuv420p"}));
  EXPECT_EQ(encoder_video_options("h264_amf"),
            (Args{"-quality", "balanced", "-rc", "cqp", "-qp_i", "20", "-qp_p", "22", "-pix_fmt", "yuv420p"}));
  EXPECT_EQ(encoder_video_options("h264_qsv"),
            (Args{"-preset", "medium", "-global_quality", "20", "-pix_fmt", "yuv420p"}));
  EXPECT_EQ(encoder_video_options("H264_NVENC"), Args(kX264.begin() + 2, kX264.end()));
}

// The webcam decoder places the recording on the output time line: with the
// webcam starting 2 s into the recording and the export from 0.5 s, it is
// delayed by 1.5 s; from 3 s it is seeked 1 s in. Its first picture belongs to
// the output frame at its start; cuts keep that start after renumbering.
TEST_F(EncoderCommandTest, WebcamDecoderTiming) {
  // offset is the webcam's start in seconds on the recording, and first is the output frame that
  // gets its first picture.
  struct Case { uint64_t in, out; double offset; Args want_input; uint64_t first; };
  const std::string cam = (dir / "raw_webcam.mp4").string();
  // With in 500 and offset 2.0, the webcam is delayed 2.0 − 0.5 = 1.5 s, limited to out minus in =
  // 3.5 s, and starts at frame 1.5 × 30 = 45. With in 3000 it is instead seeked 3.0 − 2.0 = 1 s
  // in. An offset of 0.03 s is dropped entirely, while 0.031 s is applied and starts at frame 1.
  const Case cases[] = {
      {0, 0, 0.03, {"-i", cam}, 0},
      {0, 5000, 0.031, {"-itsoffset", "0.031", "-t", "5.000", "-i", cam}, 1},
      {500, 4000, 2.0, {"-itsoffset", "1.500", "-t", "3.500", "-i", cam}, 45},
      {3000, 0, 2.0, {"-ss", "1.000", "-i", cam}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    cfg.in_time_ms = c.in;
    cfg.out_time_ms = c.out;
    const WebcamDecoder d = build_webcam_decoder(cfg, 30, WebcamTimeline{c.offset, {}}, {73, 73});
    // Compares the arguments from index 4 on, where the input options begin.
    EXPECT_EQ(Args(d.args.begin() + 4, d.args.begin() + 4 + c.want_input.size()), c.want_input);
    EXPECT_EQ(d.first_frame, c.first);
    // The decoder ends by emitting BGRA frames of exactly 73x73, filled by scaling up and
    // cropping.
    EXPECT_EQ(Args(d.args.end() - 9, d.args.end()),
              (Args{"-an", "-sn", "-vf", "fps=30,scale=73:73:force_original_aspect_ratio=increase,crop=73:73", "-f",
                    "rawvideo", "-pix_fmt", "bgra", "-"}));
  }
  cfg.in_time_ms = 0;
  cfg.out_time_ms = 0;
  // The third argument is the webcam offset. Of its 1.0 s, the cut at 0.2..0.7 s removes 0.5 s, so
  // the renumbered stream is shifted by 0.500 s. That gives a first frame of 0.5 × 30 = 15.
  cfg.cuts = std::vector<CutRegion>{{200, 700}, {3000, 3500}};
  EXPECT_EQ(build_cut_select_filter(cfg, 30, 1.0),
            "fps=30,select='not(gte(t,0.200)*lt(t,0.700)+gte(t,3.000)*lt(t,3.500))',"
            "setpts=N/FRAME_RATE/TB+0.500/TB,");
  EXPECT_EQ(build_cut_select_filter(cfg, 30, 0.0),
            "fps=30,select='not(gte(t,0.200)*lt(t,0.700)+gte(t,3.000)*lt(t,3.500))',"
            "setpts=N/FRAME_RATE/TB,");
  // Half a second cut before the webcam's start at 1 s: its first picture is the frame at 0.5 s.
  EXPECT_EQ(build_webcam_decoder(cfg, 30, WebcamTimeline{1.0, {}}, {73, 73}).first_frame, 15u);
  cfg.cuts = std::vector<CutRegion>{};
  // With no cuts no select filter is produced at all.
  EXPECT_EQ(build_cut_select_filter(cfg, 30, 1.0), "");
}

TEST_F(EncoderCommandTest, WebcamPausesAreCutOnItsOwnTimeLine) {
  // The pause at 2.0..3.5 s lies on the webcam's own clock.
  const WebcamDecoder d = build_webcam_decoder(cfg, 30, WebcamTimeline{1.0, {{2.0, 3.5}}}, {73, 73});
  const std::string cam = (dir / "raw_webcam.mp4").string();
  // Here the 1.0 s offset goes into setpts rather than an input option, so the input is only -i.
  EXPECT_EQ(Args(d.args.begin() + 4, d.args.begin() + 6), (Args{"-i", cam}));
  EXPECT_EQ(d.first_frame, 30u);
  const auto vf = std::find(d.args.begin(), d.args.end(), "-vf");
  ASSERT_NE(vf, d.args.end());
  // Frames inside the pause are dropped, and later frames move back by its 1.5 s length before the
  // 1.0 s offset is added. Then any negative time is dropped, giving a first frame of 1.0 × 30 =
  // 30.
  EXPECT_EQ(vf[1], "select='not(gte(t,2.000)*lt(t,3.500))',setpts='(T-gte(T,3.500)*1.500+1.000)/TB',"
                   "select='gte(t,0)',fps=30,scale=73:73:force_original_aspect_ratio=increase,crop=73:73");
}

TEST_F(EncoderCommandTest, ManifestAndOffsetRules) {
  // Only a non-negative integer delay is taken; negative, fractional, string, invalid or missing
  // values all give 0.
  const std::pair<const char*, double> manifests[] = {
      {R"({"webcam_delay_ms":1200})", 1200}, {R"({"webcam_delay_ms":-5})", 0},
      {R"({"webcam_delay_ms":1200.0})", 0},  {R"({"webcam_delay_ms":"1"})", 0},
      {"not json", 0},                       {R"({"other":1})", 0},
  };
  for (auto [text, want] : manifests) {
    std::ofstream(dir / "capture_manifest.json") << text;
    EXPECT_EQ(manifest_webcam_delay_ms(dir.string()), want) << text;
  }
  // With no delay the offset is the second argument minus the third, 12.5 − 7.5 = 5.0 s. Delays of
  // 1000 ms or 30 ms give 1.0 s or 0.03 s whatever the durations.
  EXPECT_DOUBLE_EQ(webcam_offset_s(0, 12.5, 7.5), 5.0);
  EXPECT_DOUBLE_EQ(webcam_offset_s(1000, 12.501, 7.5), 1.0);
  EXPECT_DOUBLE_EQ(webcam_offset_s(3000, std::nullopt, 7.5), 2.5);
  EXPECT_DOUBLE_EQ(webcam_offset_s(30, 7.0, 7.5), 0.03);

  // Pauses may be objects or two-element arrays. The reversed [9,3] is dropped, and the rest come
  // back in seconds sorted by start.
  std::ofstream(dir / "capture_manifest.json")
      << R"({"webcam_pauses_ms":[{"start_ms":5000,"end_ms":6000},[1000,1500],[9,3]]})";
  EXPECT_EQ(manifest_webcam_pauses_s(dir.string()),
            (std::vector<std::pair<double, double>>{{1.0, 1.5}, {5.0, 6.0}}));
}

TEST_F(EncoderCommandTest, WebcamFileSizeDecidesUse) {
  // The webcam counts only when its file is larger than 1024 bytes and show_webcam is not false.
  EXPECT_FALSE(webcam_used(cfg));
  std::ofstream(dir / "raw_webcam.mp4") << std::string(1024, 'x');
  EXPECT_FALSE(webcam_used(cfg));
  std::ofstream(dir / "raw_webcam.mp4") << std::string(1025, 'x');
  EXPECT_TRUE(webcam_used(cfg));
  cfg.show_webcam = false;
  EXPECT_FALSE(webcam_used(cfg));
}

TEST_F(EncoderCommandTest, LongGraphsGoThroughTheScriptFile) {
  in.audio = {{"/s/a.wav"}, false};
  std::vector<CutRegion> cuts;
  // 200 cuts make the graph longer than kInlineGraphLimitBytes, so it is written to the session
  // folder and passed with -filter_complex_script.
  for (uint64_t i = 0; i < 200; ++i) cuts.push_back({i * 100, i * 100 + 50});
  cfg.cuts = cuts;
  auto args = build_encoder_command(in);
  auto it = std::find(args.begin(), args.end(), "-filter_complex_script");
  ASSERT_NE(it, args.end());
  EXPECT_EQ(it[1], (dir / "_export_filter.txt").string());
  std::ifstream script(dir / "_export_filter.txt");
  const std::string text{std::istreambuf_iterator<char>(script), {}};
  EXPECT_GT(text.size(), kInlineGraphLimitBytes);
  EXPECT_TRUE(text.ends_with("alimiter=limit=0.97[a]"));
}

TEST(DecoderArgs, SeekInVideoTimeWhenSpeedCorrected) {
  // Without a speed factor the decoder seeks from 0.000, and an absolute path is passed unchanged.
  EXPECT_EQ(build_decoder_args("/s/raw_screen.mp4", 0, 0, std::nullopt, 30, {1280, 720}),
            (Args{"-hide_banner", "-nostdin", "-loglevel", "error", "-ss", "0.000", "-i",
                  "/s/raw_screen.mp4", "-an", "-sn", "-vf", "fps=30,scale=1280:720", "-f",
                  "rawvideo", "-pix_fmt", "yuv420p", "-"}));
  // With speed 1.25, in and out move to video time: 1.0 / 1.25 = 0.8 s seek and 2.0 / 1.25 = 1.6 s
  // length. setpts then stretches frames back by 1.25, and a relative path gets a file: prefix.
  EXPECT_EQ(build_decoder_args("rel.mp4", 1000, 3000, 1.25, 60, {640, 480}),
            (Args{"-hide_banner", "-nostdin", "-loglevel", "error", "-ss", "0.800", "-t", "1.600",
                  "-i", "file:rel.mp4", "-an", "-sn", "-vf",
                  "setpts=1.250000*PTS,fps=60,scale=640:480", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                  "-"}));
}

TEST(StderrTail, KeepsAboutTheLastFourThousandBytes) {
  std::string text;
  // Each round appends 1000 copies of the next letter, so the 20th round ends in 't'; between
  // trims the text stays within 8000 bytes.
  for (int i = 0; i < 20; ++i) {
    text += std::string(1000, char('a' + i));
    keep_tail(text);
    EXPECT_LE(text.size(), 8000u);
  }
  EXPECT_GE(text.size(), 4000u);
  EXPECT_EQ(text.back(), 't');
  std::string utf8(7000, 'x');
  // The text is 7000 + 2 + 3999 bytes, and the last 4000 would begin inside é, so the trim skips
  // the partial character and keeps only the 3999 y's.
  utf8 += "\xC3\xA9" + std::string(3999, 'y');  // a two-byte character at the cut
  keep_tail(utf8);
  EXPECT_EQ(utf8, std::string(3999, 'y'));
}

}  // namespace
}  // namespace tavlet::exporter
