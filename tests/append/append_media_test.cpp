/*
 * Tests joining media onto an existing session folder. Two kinds of join are covered: appending
 * another recorded session, with its video, both sound tracks and shifted tracking events; and
 * appending an imported video that is fitted to the recording's frame and rate. Sessions and clips
 * are made with ffmpeg through platform::run_to_completion and measured with ffprobe, so both must
 * be runnable by those names. The Append fixture gives each test a temporary folder, and snapshot
 * compares a folder's files byte by byte to show that a failed join left the target as it was. The
 * clip filter graph, concat list lines and duration probing are also checked without files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "append/append_media.h"
#include "tracking/tracking_file.h"
#include "platform/child_process.h"

namespace tavlet::append {
namespace {
namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// -y lets ffmpeg overwrite an existing output, and each run may take at most 120 s. ASSERT_TRUE
// only leaves this helper on failure; the calling test goes on with the failure recorded.
void ffmpeg(std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = "ffmpeg";
  options.args = {"-y", "-v", "error"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  auto run = platform::run_to_completion(options, std::chrono::seconds(120));
  ASSERT_TRUE(run && run->status.success()) << (run ? run->stderr_text : run.error());
}

// Writes a 30 fps video of the given size and two 48 kHz float WAV tracks of the same length. The
// events file is written only when events is non-empty, so "" leaves the session without one.
void make_session(const fs::path& dir, double seconds, const std::string& events,
                  const std::string& size = "320x240") {
  fs::create_directories(dir);
  const std::string d = std::to_string(seconds);
  ffmpeg({"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=30:duration=" + d, "-c:v", "libx264", "-preset",
          "ultrafast", "-pix_fmt", "yuv420p", (dir / "raw_screen.mp4").string()});
  for (const char* name : {"mic_track.wav", "system_audio_track.wav"}) {
    ffmpeg({"-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:duration=" + d, "-c:a", "pcm_f32le",
            (dir / name).string()});
  }
  if (!events.empty()) std::ofstream(dir / "tracking_events.json") << events;
}

// Builds one key_press event as JSON with the given timestamp.
std::string key_event(uint64_t t) {
  return R"({"timestamp_ms":)" + std::to_string(t) + R"(,"event_type":{"type":"key_press","key":"A","action":"down"}})";
}

class Append : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlet_append_XXXXXX";
    dir_ = fs::path(mkdtemp(pattern));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // Maps each file name to its full contents, so comparing two snapshots catches any change,
    // addition or removal among the folder's direct entries.
    for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = read_file(e.path());
    return files;
  }
  AppendTools tools_{"ffmpeg", "ffprobe"};
  fs::path dir_;
};

TEST_F(Append, RecordedSessionJoinsMediaAndShiftsEvents) {
  // The target's name holds a comma and a single quote, so the join must quote it correctly
  // wherever it names files.
  const auto target = dir_ / "Target folder, with 'quote'";
  const auto source = dir_ / "source";
  make_session(target, 2, "[" + key_event(100) + "]");
  make_session(source, 1, "[" + key_event(0) + "," + key_event(500) + "]");
  // The second take's sound server chose another rate: it joins at the first take's.
  ffmpeg({"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:duration=1", "-c:a", "pcm_f32le",
          (source / "system_audio_track.wav").string()});
  std::ofstream(target / "muxed_screen.mp4") << "stale";

  // The target is 2 s with an event at 100 ms; the source is 1 s with events at 0 and 500 ms. The
  // joined length is about 3 s, the target's event stays where it is, and the source's events move
  // to about 2000 and 2500.
  auto joined = append_recorded_session(tools_, target.string(), source.string());
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_NEAR(*joined, 3.0, 0.1);
  EXPECT_NEAR(probe_duration_or_zero(tools_, (target / "mic_track.wav").string()), 3.0, 0.05);
  EXPECT_NEAR(probe_duration_or_zero(tools_, (target / "system_audio_track.wav").string()), 3.0, 0.05);
  // A muxed file from before the join must be gone after it, and no temp_ or concat_list_ working
  // file may remain.
  EXPECT_FALSE(fs::exists(target / "muxed_screen.mp4"));
  for (const auto& e : fs::directory_iterator(target)) {
    EXPECT_FALSE(e.path().filename().string().starts_with("temp_")) << e.path();
    EXPECT_FALSE(e.path().filename().string().starts_with("concat_list_")) << e.path();
  }
  auto events = tracking::read_tracking_events(read_file(target / "tracking_events.json"));
  ASSERT_TRUE(events) << events.error();
  ASSERT_EQ(events->size(), 3u);
  EXPECT_EQ((*events)[0].timestamp_ms, 100u);
  // Shifted by the target's probed length (2 s, give or take a frame).
  EXPECT_NEAR(static_cast<double>((*events)[1].timestamp_ms), 2000, 40);
  EXPECT_EQ((*events)[2].timestamp_ms - (*events)[1].timestamp_ms, 500u);
}

TEST_F(Append, FailedJoinLeavesTargetUntouched) {
  const auto target = dir_ / "target";
  const auto source = dir_ / "source";
  make_session(target, 1, "[" + key_event(100) + "]");
  make_session(source, 1, "[" + key_event(0) + "]");
  fs::remove(source / "mic_track.wav");
  fs::create_directory(source / "mic_track.wav");  // unreadable as media
  std::ofstream(target / "muxed_screen.mp4") << "mixed";
  const auto before = snapshot(target);

  auto joined = append_recorded_session(tools_, target.string(), source.string());
  ASSERT_FALSE(joined);
  EXPECT_TRUE(joined.error().starts_with("FFmpeg failed for mic_track.wav: ")) << joined.error();
  EXPECT_EQ(snapshot(target), before) << "nothing of the target changes when a join fails";

  // A retry after mending the source does not duplicate events.
  fs::remove(source / "mic_track.wav");
  ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1", "-c:a", "pcm_f32le",
          (source / "mic_track.wav").string()});
  ASSERT_TRUE(append_recorded_session(tools_, target.string(), source.string()));
  auto events = tracking::read_tracking_events(read_file(target / "tracking_events.json"));
  ASSERT_TRUE(events);
  // There are two events, not three: the failed attempt wrote no events, so the retry adds the
  // source's one event only once.
  EXPECT_EQ(events->size(), 2u);
}

TEST_F(Append, UnreadableTargetEventsAreNotOverwritten) {
  const auto target = dir_ / "target";
  const auto source = dir_ / "source";
  // Target events that cannot be read stop the join before anything is written.
  make_session(target, 1, "not json");
  make_session(source, 1, "[" + key_event(0) + "]");
  const auto before = snapshot(target);
  auto joined = append_recorded_session(tools_, target.string(), source.string());
  ASSERT_FALSE(joined);
  EXPECT_EQ(snapshot(target), before);
  auto missing = append_recorded_session(tools_, (dir_ / "nope").string(), source.string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Target or source session directory does not exist.");
}

TEST_F(Append, ImportedVideoIsFittedAndAppended) {
  const auto target = dir_ / "target";
  make_session(target, 1, "", "1920x1080");
  std::ofstream(target / "muxed_screen.mp4") << "mixed";
  const auto portrait = dir_ / "-portrait.mp4";  // a leading dash must not become an option
  ffmpeg({"-f", "lavfi", "-i", "testsrc=size=360x640:rate=30:duration=1", "-pix_fmt", "yuv420p", portrait.string()});

  auto joined = append_imported_video(tools_, target.string(), portrait.string());
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_NEAR(*joined, 2.0, 0.1);
  EXPECT_FALSE(fs::exists(target / "muxed_screen.mp4"));
  EXPECT_FALSE(fs::exists(target / "temp_raw_screen.mp4"));
  // The sound tracks reach the joined video's end, silent under the clip.
  for (const char* name : {"mic_track.wav", "system_audio_track.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(probe_duration_or_zero(tools_, (target / name).string()), *joined, 0.02);
    EXPECT_FALSE(fs::exists(target / (std::string("temp_") + name)));
  }

  const auto raw_before = read_file(target / "raw_screen.mp4");
  struct Case {
    fs::path target;
    std::string video;
    const char* error;
  } failures[] = {
      {dir_ / "empty", portrait.string(), "Target session video does not exist."},
      {target, (dir_ / "missing.mp4").string(), "Failed to concatenate imported video via FFmpeg."},
      {target, dir_.string(), "Failed to concatenate imported video via FFmpeg."},
  };
  fs::create_directories(dir_ / "empty");
  // A folder without raw_screen.mp4, a clip that does not exist and a folder given as the clip
  // must each fail with its own message and leave raw_screen.mp4 untouched.
  for (const auto& c : failures) {
    SCOPED_TRACE(c.video);
    auto failed = append_imported_video(tools_, c.target.string(), c.video);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), c.error);
  }
  EXPECT_EQ(read_file(target / "raw_screen.mp4"), raw_before);
}

// -count_frames decodes the first video stream so that nb_read_frames is filled, and
// default=nw=1:nk=1 prints bare values, one per line. Any failure yields an empty string, which is
// why the frame count is read as "0" + output.
std::string ffprobe(const fs::path& file, const std::string& entries) {
  platform::SpawnOptions options;
  options.program = "ffprobe";
  options.args = {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", entries,
                  "-of", "default=nw=1:nk=1", file.string()};
  options.stdout_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, std::chrono::seconds(120));
  return run && run->status.success() ? run->stdout_text : std::string();
}

// Mean luma of a 16 x 16 patch at (x, y) of the frame shown at `seconds`.
int luma_at(const fs::path& file, double seconds, int x, int y) {
  // -ss before -i seeks the input. The patch is cropped, averaged to one pixel by area scaling and
  // turned to gray, so the single raw byte is its mean luma. The byte passes through uint8_t so
  // values above 127 stay positive, and -1 marks a failed run or missing output.
  platform::SpawnOptions options;
  options.program = "ffmpeg";
  options.args = {"-v", "error", "-ss", std::to_string(seconds), "-i", file.string(), "-frames:v", "1", "-vf",
                  "crop=16:16:" + std::to_string(x) + ":" + std::to_string(y) + ",scale=1:1:flags=area,format=gray",
                  "-f", "rawvideo", "-"};
  options.stdout_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, std::chrono::seconds(120));
  return run && run->status.success() && !run->stdout_text.empty() ? static_cast<uint8_t>(run->stdout_text[0]) : -1;
}

TEST_F(Append, ImportedClipTakesTheRecordingsFrame) {
  // A white portrait clip at 24 fps joined onto recordings of 30 fps from displays of several sizes.
  const auto clip = dir_ / "portrait.mp4";
  ffmpeg({"-f", "lavfi", "-i", "color=c=white:size=180x320:rate=24:duration=0.5", "-pix_fmt", "yuv420p",
          clip.string()});
  for (const std::string size : {"2560x1440", "1280x720", "1920x1080", "1280x800"}) {
    SCOPED_TRACE(size);
    const auto target = dir_ / size;
    make_session(target, 0.5, "", size);
    // The 0.5 s recording at 30 fps gives 15 frames, and the clip's 12 frames at 24 fps become 15
    // at 30, so there are about 30 frames and 1 s in all. At 0.8 s the clip is showing: on
    // 1920x1080 it is scaled to full height, about 608 wide, leaving black bands of about 656 on
    // each side.
    auto joined = append_imported_video(tools_, target.string(), clip.string());
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_NEAR(*joined, 1.0, 0.08);
    const auto raw = target / "raw_screen.mp4";
    // Size, then the frames read: 15 of the recording and 15 of the clip at the recording's rate.
    const int width = std::stoi(size.substr(0, size.find('x')));
    const int height = std::stoi(size.substr(size.find('x') + 1));
    EXPECT_EQ(ffprobe(raw, "stream=width,height"), std::to_string(width) + "\n" + std::to_string(height) + "\n");
    EXPECT_NEAR(std::stoi("0" + ffprobe(raw, "stream=nb_read_frames")), 30, 1);
    // The clip stands in the middle of the frame, black on either side.
    EXPECT_GT(luma_at(raw, 0.8, width / 2 - 8, height / 2 - 8), 200);
    EXPECT_LT(luma_at(raw, 0.8, 8, height / 2 - 8), 40);
    // The right-hand patch spans width − 24 to width − 8, mirroring the left-hand one at 8.
    EXPECT_LT(luma_at(raw, 0.8, width - 24, height / 2 - 8), 40);
  }
}

TEST(ImportedClipGraph, FitsTheRecordingsFrameAtItsRate) {
  struct Case {
    RecordingFrame frame;
    const char* graph;
  } cases[] = {
      {{2560, 1440, 30},
       "[1:v]scale=2560:1440:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=2560:1440:(ow-iw)/2:(oh-ih)/"
       "2:color=black,setsar=1,fps=30[v1]; [0:v][v1]concat=n=2:v=1:a=0[outv]"},
      {{1280, 800, 30000.0 / 1001},
       "[1:v]scale=1280:800:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1280:800:(ow-iw)/2:(oh-ih)/"
       "2:color=black,setsar=1,fps=29.970[v1]; [0:v][v1]concat=n=2:v=1:a=0[outv]"},
      // A variable-rate recording reports its time base: the clip keeps 60 fps.
      {{1920, 1080, 90000},
       "[1:v]scale=1920:1080:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1920:1080:(ow-iw)/2:(oh-ih)/"
       "2:color=black,setsar=1,fps=60[v1]; [0:v][v1]concat=n=2:v=1:a=0[outv]"},
      {{3840, 2160, 0},
       "[1:v]scale=3840:2160:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=3840:2160:(ow-iw)/2:(oh-ih)/"
       "2:color=black,setsar=1,fps=60[v1]; [0:v][v1]concat=n=2:v=1:a=0[outv]"},
  };
  // [1:v], the clip, is scaled to fit inside the frame with even sides, padded to the frame and
  // centred on black, given square pixels, set to the recording's rate and then joined after
  // [0:v]. 30000/1001 is written as 29.970, and a rate of 0 also gives 60.
  for (const auto& c : cases) EXPECT_EQ(imported_clip_graph(c.frame), c.graph);
}

TEST(ConcatList, QuotesAndLineBreaks) {
  // Each single quote closes the quote, is escaped and reopens it, so ' becomes '\''. A path with
  // a line break gets no line at all, since the rest of it would read as another entry.
  EXPECT_EQ(*concat_list_line("/a/b.mp4"), "file '/a/b.mp4'\n");
  EXPECT_EQ(*concat_list_line("/a/Bob's demo/b.mp4"), "file '/a/Bob'\\''s demo/b.mp4'\n");
  EXPECT_FALSE(concat_list_line("/a/b\nfile '/etc/passwd'"));
}

TEST(ProbeDurationOrZero, ZeroForAnythingUnmeasurable) {
  AppendTools tools{"ffmpeg", "ffprobe"};
  // The result is 0.0 both for a file that does not exist and for an ffprobe that cannot be run.
  EXPECT_EQ(probe_duration_or_zero(tools, "/nonexistent.mp4"), 0.0);
  AppendTools no_probe{"ffmpeg", "/nonexistent/ffprobe"};
  EXPECT_EQ(probe_duration_or_zero(no_probe, "/nonexistent.mp4"), 0.0);
}

}  // namespace
}  // namespace tavlet::append
