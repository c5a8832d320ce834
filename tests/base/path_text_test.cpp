// Path text with '/' separators: a '\' is a separator only in a path written
// on Windows; in a path of this system it is part of a name.
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace tavlet {
namespace {

TEST(PathText, BackslashesAreSeparatorsOnlyInWindowsPaths) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/u/Videos/Tavlet/Demo\\Take", "/home/u/Videos/Tavlet/Demo\\Take"},
      {"/home/u/a\\b\\c/raw_screen.mp4", "/home/u/a\\b\\c/raw_screen.mp4"},
      {"C:\\Videos\\Tavlet\\Rec_1", "C:/Videos/Tavlet/Rec_1"},
      {"\\home\\u\\Rec", "/home/u/Rec"},
      {"D:/Rec", "D:/Rec"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(with_forward_slashes(c.path), c.expected);
  }
}

}  // namespace
}  // namespace tavlet
