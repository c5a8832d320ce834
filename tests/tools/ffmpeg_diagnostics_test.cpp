#include <gtest/gtest.h>

#include "tools/ffmpeg_diagnostics.h"

namespace tavlet::tools {
namespace {

TEST(SummarizeFfmpegStderr, PicksTheFirstMeaningfulLine) {
  struct Case {
    const char* first;
    const char* second;
    const char* expected;
  };
  const Case cases[] = {
      {"  \r\nframe=  10 fps=0\r\nsize=  1kB\n  Unknown encoder 'x'  \r\nlater\n", "", "Unknown encoder 'x'"},
      {"frame=1\n\n", "\n  decoder: bad input\n", "decoder: bad input"},
      {"frame=1\nsize=2\n \n", "size=3\n\t\n", "no diagnostic output (see ffmpeg_debug.log)"},
      {"", "", "no diagnostic output (see ffmpeg_debug.log)"},
      {"Size= 10kB\n", "", "Size= 10kB"},  // progress prefixes are case-sensitive
      {"Frame=3", "other", "Frame=3"},
      {"last line without break", "x", "last line without break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(summarize_ffmpeg_stderr(c.first, c.second), c.expected);
  }
}

}  // namespace
}  // namespace tavlet::tools
