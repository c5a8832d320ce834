#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/child_process.h"
#include "tool_test_support.h"
#include "tools/ffmpeg_args.h"
#include "tools/media_facts_cache.h"

namespace tavlet::tools {
namespace {

using namespace std::chrono_literals;

class MediaFactsCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real ffprobe behind a script that counts its starts; each test has
    // its own script path, so answers cached by other tests do not count.
    probe_ = test::write_script(dir_.path() / "ffprobe",
                                "echo run >> '" + dir_.str("runs.txt") + "'\nexec ffprobe \"$@\"");
  }
  void make_clip(const std::string& path, const char* duration) {
    platform::SpawnOptions make{.program = "ffmpeg"};
    make.args = {"-v", "error", "-y", "-f", "lavfi", "-i", fmt::format("color=c=blue:s=32x32:r=10:d={}", duration),
                 "-c:v", "libx264", "-pix_fmt", "yuv420p", ffmpeg_file_arg(path)};
    auto made = platform::run_to_completion(make, 60s);
    ASSERT_TRUE(made && made->status.success());
  }
  size_t runs() const {
    const std::string text = test::read_file(dir_.path() / "runs.txt");
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  test::TempDir dir_{"factscache"};
  std::string probe_;
};

TEST_F(MediaFactsCache, AnUnchangedFileIsProbedOnceAndAChangedOneAgain) {
  const std::string clip = dir_.str("clip.mp4");
  make_clip(clip, "2");
  for (int i = 0; i < 3; ++i) {
    auto facts = probe_media_facts_cached(probe_, clip);
    ASSERT_TRUE(facts && *facts);
    ASSERT_TRUE((*facts)->video_length_s);
    EXPECT_NEAR(*(*facts)->video_length_s, 2.0, 0.001);
    EXPECT_EQ((*facts)->width, 32u);
  }
  EXPECT_EQ(runs(), 1u);

  make_clip(clip, "3.5");  // the same name, another file
  auto facts = probe_media_facts_cached(probe_, clip);
  ASSERT_TRUE(facts && *facts);
  EXPECT_NEAR(*(*facts)->video_length_s, 3.5, 0.001);
  EXPECT_EQ(runs(), 2u);
}

TEST_F(MediaFactsCache, FailuresAndFilesThatAreNotRegularAreNeverKept) {
  // A FIFO is left to the caller at once: nothing opens it here.
  const std::string fifo = dir_.str("stuck.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(probe_media_facts_cached(probe_, fifo));
  EXPECT_FALSE(probe_media_facts_cached(probe_, dir_.str("missing.mp4")));
  EXPECT_EQ(runs(), 0u);

  // An ffprobe that does not answer in time is asked again the next time.
  const std::string clip = dir_.str("clip.mp4");
  make_clip(clip, "1");
  const std::string slow = test::write_script(dir_.path() / "slow-ffprobe",
                                              "echo run >> '" + dir_.str("runs.txt") + "'\nexec sleep 5");
  for (int i = 0; i < 2; ++i) {
    auto facts = probe_media_facts_cached(slow, clip, 200ms);
    ASSERT_TRUE(facts);
    ASSERT_FALSE(*facts);
    EXPECT_EQ(facts->error(), "ffprobe did not finish within 0.2 s");
  }
  EXPECT_EQ(runs(), 2u);
  auto start_failure = probe_media_facts_cached(dir_.str("no-such-ffprobe"), clip);
  ASSERT_TRUE(start_failure && !*start_failure);
}

}  // namespace
}  // namespace tavlet::tools
