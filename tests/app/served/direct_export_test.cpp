// The direct transcode: argument list, audio chain, fallback names, the
// progress-line reader, and real runs of FFmpeg on generated media.
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/events.h"
#include "export/direct_export.h"
#include "served_test_util.h"

namespace tavlet::served_test {
namespace {

using exporter::ExportConfig;
using exporter::ExportProgress;

// in_time_ms and out_time_ms are left at their defaults, and the expected arguments below show
// them as -ss 0 -t 0.
ExportConfig base_config() {
  ExportConfig config;
  config.input_video_path = "/in/v.mp4";
  config.input_audio_path = "/in/a.wav";
  config.output_path = "/out/o.mp4";
  config.resolution = "1080p";
  config.fps = 30;
  config.format = "mp4";
  return config;
}

// Returns the value that follows the first matching flag, or "<missing>" when the flag is absent
// or is the last argument.
std::string arg_after(const std::vector<std::string>& args, const std::string& flag) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == flag) return args[i + 1];
  }
  return "<missing>";
}

TEST(DirectExportArgs, RangeScaleAndOrder) {
  struct Case {
    const char* resolution;
    uint64_t in_ms, out_ms;
    const char* ss;
    const char* t;
    const char* scale;
  };
  // Only the exact text "4K" scales to 3840:2160; "4k", "4K " and "2160p" all fall back to
  // 1920:1080. Times are written in seconds, so 1 to 2 ms gives -ss 0.001 and -t 0.001, and an out
  // time before the in time gives -t 0.
  const std::vector<Case> cases = {
      {"4K", 1500, 4000, "1.5", "2.5", "3840:2160"},
      {"4k", 0, 12000, "0", "12", "1920:1080"},
      {"4K ", 1, 2, "0.001", "0.001", "1920:1080"},
      {"2160p", 5000, 4000, "5", "0", "1920:1080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    auto config = base_config();
    config.resolution = c.resolution;
    config.in_time_ms = c.in_ms;
    config.out_time_ms = c.out_ms;
    // The last rung of the ladder is the one whose arguments the expected list shows as libx264
    // with preset veryfast and crf 18.
    const auto args = exporter::direct_export_args(config, {"/in/v.mp4", "/in/a.wav", "/out/o.mp4"},
                                                  exporter::direct_export_ladder().back());
    EXPECT_EQ(arg_after(args, "-ss"), c.ss);
    EXPECT_EQ(arg_after(args, "-t"), c.t);
    EXPECT_EQ(arg_after(args, "-vf"), fmt::format("scale={}:flags=lanczos,fps=30", c.scale));
  }
  const auto args = exporter::direct_export_args(base_config(), {"/in/v.mp4", "/in/a.wav", "/out/o.mp4"},
                                                exporter::direct_export_ladder().back());
  // Trimming comes after both inputs, scaling comes before the fps filter, and progress goes to
  // stdout as key=value lines. The container is named with -f just before the output path.
  const std::vector<std::string> expected = {
      "-y", "-i", "/in/v.mp4", "-i", "/in/a.wav", "-ss", "0", "-t", "0",
      "-vf", "scale=1920:1080:flags=lanczos,fps=30", "-r", "30", "-fps_mode", "cfr",
      "-af", exporter::direct_export_audio_filter(base_config()), "-c:v", "libx264", "-preset", "veryfast",
      "-crf", "18", "-c:a", "aac", "-b:a", "320k", "-progress", "pipe:1", "-f", "mp4", "/out/o.mp4"};
  EXPECT_EQ(args, expected);
}

TEST(DirectExportArgs, AudioChainNoiseAndGain) {
  const std::string plain = "aresample=async=1000:min_hard_comp=0.010000:first_pts=0";
  // Builds the enhanced chain: resampling, a high-pass, noise reduction with strength nr, an
  // equalizer cut, loudness normalisation and a final volume in dB.
  auto chain = [&](const char* nr, const char* gain) {
    return plain + ",highpass=f=75,afftdn=nr=" + nr +
           ":nf=-40,equalizer=f=300:width_type=o:width=1.0:g=-1.5,loudnorm=I=-16:TP=-1.5:LRA=11,volume=" + gain + "dB";
  };
  struct Case {
    const char* name;
    std::optional<bool> enhance;
    std::optional<uint32_t> noise, boost;
    std::string expected;
  };
  // The expected values fit nr = 3 + 0.17 × noise, with noise capped at 100 (0 gives 3, 50 gives
  // 11.5 rounded to 12, 100 gives 20). They fit gain = 0.4 × (boost − 50) rounded (0 gives −20, 49
  // gives −0.4 written as "-0", 300 gives 100). Absent values behave like 50 and 50. With
  // enhancement off, only the resample step is used, whatever the other values are.
  const std::vector<Case> cases = {
      {"enhancement off", false, 50, 300, plain},
      {"absent values", std::nullopt, std::nullopt, std::nullopt, chain("12", "0")},
      {"noise 0, boost 0", true, 0, 0, chain("3", "-20")},
      {"noise 50 rounds 11.5 up, boost 49", true, 50, 49, chain("12", "-0")},
      {"noise 100, boost 50", true, 100, 50, chain("20", "0")},
      {"noise 250 acts as 100, boost 300", true, 250, 300, chain("20", "100")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = base_config();
    config.enhance_audio = c.enhance;
    config.noise_reduction = c.noise;
    config.volume_boost = c.boost;
    EXPECT_EQ(exporter::direct_export_audio_filter(config), c.expected);
  }
}

TEST(DirectExportArgs, FallbackFileNames) {
  struct Case {
    const char* resolution;
    const char* format;
    std::optional<std::string> expected;
  };
  // Names are folder/export_{resolution}_{fps}.{format}. A resolution that is empty or holds a
  // slash or .., and a format that is not a known container, give no path at all.
  const std::vector<Case> cases = {
      {"4K", "mp4", "/v/Tavlet/export_4K_60.mp4"},
      {"1080p", "mkv", "/v/Tavlet/export_1080p_60.mkv"},
      {"../../etc", "mp4", std::nullopt},
      {"a/b", "mp4", std::nullopt},
      {"", "mp4", std::nullopt},
      {"4K", "mp4/../../x", std::nullopt},
      {"4K", "exe", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.resolution) + " " + c.format);
    auto config = base_config();
    config.resolution = c.resolution;
    config.format = c.format;
    config.fps = 60;
    auto path = exporter::fallback_output_path(config, "/v/Tavlet");
    EXPECT_EQ(path.has_value(), c.expected.has_value());
    if (path && c.expected) EXPECT_EQ(*path, *c.expected);
  }
}

TEST(DirectExportProgress, LineTable) {
  // Range of 2 s at 30 fps, starting at 60 fps measured.
  struct Case {
    const char* line;
    std::vector<ExportProgress> events;
  };
  const std::string out = "/o.mp4";
  const std::vector<Case> cases = {
      {"frame=10", {{0.0f, 60.0f, 1, false, out}}},
      {"fps=0.0", {{0.0f, 60.0f, 1, false, out}}},
      {"fps=N/A", {{0.0f, 60.0f, 1, false, out}}},
      {"fps= 15.00\r", {{0.0f, 15.0f, 4, false, out}}},
      {"out_time_us=N/A", {{0.0f, 15.0f, 4, false, out}}},
      {"out_time_us=-5", {{0.0f, 15.0f, 4, false, out}}},
      {"out_time_us=+500000", {{25.0f, 15.0f, 3, false, out}}},
      {"out_time_us=3000000", {{99.0f, 15.0f, 0, false, out}}},
      {"progress=end", {{100.0f, 15.0f, 0, true, out}, {99.0f, 15.0f, 0, false, out}}},
  };
  // One reader is fed all the lines in order, since each case depends on the values earlier lines
  // left behind.
  exporter::DirectProgressReader reader(2'000'000, 30, out);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(reader.read_line(c.line), c.events);
  }
}

TEST(DirectExportProgress, EmptyRangeAndZeroFps) {
  // With an empty range, out_time lines yield no event, but progress=end still reports finished at
  // 100% with the starting 60 fps.
  exporter::DirectProgressReader empty(0, 30, "o");
  EXPECT_TRUE(empty.read_line("out_time_us=100").empty());
  EXPECT_EQ(empty.read_line("progress=end"), (std::vector<ExportProgress>{{100.0f, 60.0f, 0, true, "o"}}));
  exporter::DirectProgressReader zero_fps(1'000'000, 0, "o");
  // A target of 0 fps gives an ETA of 0 rather than a division by zero.
  EXPECT_EQ(zero_fps.read_line("frame=1").at(0).eta_secs, 0u);

  // The JSON keeps the field order progress_percent, current_fps, eta_secs, is_finished,
  // output_file.
  EXPECT_EQ(exporter::to_json({33.333332f, 59.94f, 7, false, "o"}).dump(),
            R"({"progress_percent":33.333332,"current_fps":59.94,"eta_secs":7,"is_finished":false,"output_file":"o"})");
}

TEST(DirectExportProgress, LinesAreSplitAcrossChunksAndBadUtf8IsDropped) {
  // Text without a newline is held until later chunks complete it. A trailing \r is stripped, and
  // a line with invalid UTF-8 is dropped whole. finish() hands back the unterminated remainder.
  exporter::LineSplitter splitter;
  EXPECT_TRUE(splitter.feed("fps=2").empty());
  EXPECT_EQ(splitter.feed("5\r\nbad=\xff\nout_time_us=1\nprog"), (std::vector<std::string>{"fps=25", "out_time_us=1"}));
  EXPECT_EQ(splitter.finish(), std::vector<std::string>{"prog"});
}

// Captures "export-progress" events for the test's lifetime.
class EventCapture {
 public:
  EventCapture() {
    // Installs a process-wide sink and keeps only the export-progress payloads, parsed from JSON.
    set_event_sink([this](std::string name, std::string payload) {
      // The lock lets payloads() copy the list while the sink may be appending to it.
      std::lock_guard lock(mutex_);
      if (name == "export-progress") payloads_.push_back(nlohmann::json::parse(payload));
    });
  }
  // Clears the sink so that later tests do not call into a destroyed capture.
  ~EventCapture() { set_event_sink(nullptr); }
  std::vector<nlohmann::json> payloads() {
    std::lock_guard lock(mutex_);
    return payloads_;
  }

 private:
  std::mutex mutex_;
  std::vector<nlohmann::json> payloads_;
};

// Makes a 3 s test video and sine audio, then exports 500 to 2500 ms. The test expects each
// hardware H.264 encoder to be tried and to fail in turn before libx264 finishes the job.
TEST(DirectExportRun, RealTranscodeFallsThroughTheLadderToLibx264) {
  TempFolder dir;
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "3", "-c:v", "libx264", dir.file("v.mp4")});
  run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000", "-t", "3", "-c:a", "pcm_f32le", dir.file("a.wav")});
  EventCapture events;
  auto state = session_only_state();
  const nlohmann::json config = {{"input_video_path", dir.file("v.mp4")}, {"input_audio_path", dir.file("a.wav")},
                                 {"output_path", dir.file("out.mp4")},  {"resolution", "1080p"},
                                 {"fps", 30},                           {"format", "mp4"},
                                 {"in_time_ms", 500},                   {"out_time_ms", 2500}};
  // Encoder attempts are reported on stdout, so it is captured for the checks below.
  testing::internal::CaptureStdout();
  // read_export_config turns the JSON into a config; value() assumes it parsed.
  auto output = exporter::run_direct_export(exporter::read_export_config(config).value(), exporter::emit_export_progress);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_EQ(*output, dir.file("out.mp4"));
  for (const char* codec : {"h264_nvenc", "h264_amf", "h264_qsv", "libx264"}) {
    EXPECT_NE(out.find(fmt::format("[EncoderEngine] Attempting encode with codec '{}'...", codec)), std::string::npos);
  }
  EXPECT_NE(out.find("[EncoderEngine] Export finished using codec 'libx264' -> " + dir.file("out.mp4")), std::string::npos) << out;

  // -count_frames makes ffprobe decode the stream, so nb_read_frames is the real frame count
  // rather than a header value.
  const auto stream = nlohmann::json::parse(ffprobe_text({"-select_streams", "v", "-count_frames", "-show_entries",
      "stream=width,height,r_frame_rate,avg_frame_rate,nb_read_frames", "-of", "json", dir.file("out.mp4")}))["streams"][0];
  EXPECT_EQ(stream["width"], 1920);
  EXPECT_EQ(stream["height"], 1080);
  EXPECT_EQ(stream["r_frame_rate"], "30/1");
  EXPECT_EQ(stream["avg_frame_rate"], "30/1");
  EXPECT_EQ(stream["nb_read_frames"], "60");  // 2 s of 30 fps: out - in
  const double duration = std::stod(ffprobe_text({"-show_entries", "format=duration", "-of", "csv=p=0", dir.file("out.mp4")}));
  EXPECT_NEAR(duration, 2.0, 0.1);

  const auto payloads = events.payloads();
  ASSERT_FALSE(payloads.empty());
  const auto finished = std::ranges::find_if(payloads, [](const auto& p) { return p["is_finished"] == true; });
  ASSERT_NE(finished, payloads.end());
  EXPECT_EQ((*finished)["progress_percent"], 100.0);
  EXPECT_EQ((*finished)["output_file"], dir.file("out.mp4"));
  // Only the finished event may report more than 99%.
  for (const auto& p : payloads) {
    if (p["is_finished"] == false) EXPECT_LE(p["progress_percent"].get<double>(), 99.0);
  }
}

TEST(DirectExportRun, TheContainerIsNamedWhateverTheOutputIsCalled) {
  TempFolder dir;
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "1", "-c:v", "libx264", dir.file("v.mp4")});
  run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000", "-t", "1", "-c:a", "pcm_f32le", dir.file("a.wav")});
  const struct {
    const char* output;
    const char* format;
    // The container follows a recognised output extension, in any case, over the format field:
    // clip.MKV asked for as mp4 comes out as Matroska. A name without a usable extension, such as
    // "My export" or "v1.2", takes the format field.
    const char* container;  // ffprobe's format_name
  } cases[] = {
      {"My export", "mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"My export v1.2", "mkv", "matroska,webm"},
      {"clip.MKV", "mp4", "matroska,webm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    auto config = base_config();
    config.input_video_path = dir.file("v.mp4");
    config.input_audio_path = dir.file("a.wav");
    config.output_path = dir.file(c.output);
    config.format = c.format;
    config.out_time_ms = 1000;
    const auto args = exporter::direct_export_args(config, {"/in/v.mp4", "/in/a.wav", config.output_path},
                                                  exporter::direct_export_ladder().back());
    // The format name and the output path are the last two arguments, so -f sits third from the
    // end.
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[args.size() - 3], "-f");
    testing::internal::CaptureStdout();
    auto output = exporter::run_direct_export(config, [](const ExportProgress&) {});
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(output.has_value()) << output.error();
    EXPECT_EQ(ffprobe_text({"-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", config.output_path}),
              std::string(c.container) + "\n");
  }
}

TEST(DirectExportRun, FailuresAnswerErrorsAndSendNoFinishedEvent) {
  TempFolder dir;
  std::ofstream(dir.file("garbage.mp4")) << "not a video";
  std::ofstream(dir.file("garbage.wav")) << "not audio";
  EventCapture events;
  auto config = base_config();
  config.output_path = dir.file("out.mp4");
  config.in_time_ms = 0;
  config.out_time_ms = 1000;

  config.input_video_path = dir.file("garbage.mp4");
  config.input_audio_path = dir.file("garbage.wav");
  // Unreadable inputs make every rung of the ladder fail. The error then starts with a summary,
  // and no captured event claims to be finished.
  auto all_failed = exporter::run_direct_export(config, exporter::emit_export_progress);
  ASSERT_FALSE(all_failed.has_value());
  EXPECT_TRUE(all_failed.error().starts_with("Export failed with every H.264 encoder")) << all_failed.error();
  for (const auto& p : events.payloads()) EXPECT_EQ(p["is_finished"], false);

  // An empty audio path is refused before FFmpeg runs, and the error quotes the path.
  config.input_audio_path = "";
  auto no_audio = exporter::run_direct_export(config, exporter::emit_export_progress);
  ASSERT_FALSE(no_audio.has_value());
  EXPECT_EQ(no_audio.error(), "Input audio file does not exist or is not a regular file: ''");
  // A folder given as the video input is refused too.
  config.input_video_path = dir.path();
  EXPECT_FALSE(exporter::run_direct_export(config, exporter::emit_export_progress).has_value());
}

TEST(DirectExportRun, FallbackOutputInTheExportsFolder) {
  TempFolder home, dir;
  ScopedHome scoped(home.path());
  std::ofstream(dir.file("v.mp4")) << "not a video";
  std::ofstream(dir.file("a.wav")) << "not audio";
  auto config = base_config();
  config.input_video_path = dir.file("v.mp4");
  config.input_audio_path = dir.file("a.wav");
  // An empty output path sends the export to the fallback folder, using a name built from the
  // resolution.
  config.output_path = "";

  // A resolution that cannot form a safe file name is refused before the exports folder is
  // created.
  config.resolution = "../../escape";
  auto refused = exporter::run_direct_export(config, [](const ExportProgress&) {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("Cannot name the export file after resolution")) << refused.error();
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/TavletExports"));

  // Before the setup step the folder is ~/TavletExports; it is created for the run.
  config.resolution = "1080p";
  EXPECT_EQ(exporter::fallback_output_folder(), home.path() + "/TavletExports");
  // The run fails on the garbage inputs, but only after the folder has been created.
  EXPECT_FALSE(exporter::run_direct_export(config, [](const ExportProgress&) {}).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/TavletExports"));
}

TEST(DirectExportRun, CommandReadsItsConfigWithTheReaderTexts) {
  auto state = session_only_state();
  // The command's config lacks input_audio_path, so the answer carries the reader's missing-field
  // text inside the command's argument error.
  const auto answer = call(state, "export_video_session", R"({"config": {"input_video_path": "a"}})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "invalid args `config` for command `export_video_session`: missing field `input_audio_path`");
}

}  // namespace
}  // namespace tavlet::served_test
