/*
 * Checks two text-level JSON guards. json_nesting_depth scans the raw text for brackets, skips any
 * inside strings, and reports kMaxJsonDepth + 1 for anything deeper than the limit. parse_json and
 * parse_ordered_json refuse texts nested past 256 levels and otherwise pass on the parser's own
 * errors, identically for both.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlet {
namespace {

TEST(JsonText, MeasuresNestingOnTheTextWithStringsSkipped) {
  const struct {
    std::string text;
    size_t depth;
  } cases[] = {
      {"1", 0},
      {"[]", 1},
      {R"({"a":[{"b":[]}],"c":{}})", 4},
      {R"(["[[[[", "\"[{", "\\"])", 1},
      {R"({"k]}":"}}}"})", 1},
      {std::string(256, '[') + std::string(256, ']'), 256},
      {std::string(257, '['), kMaxJsonDepth + 1},
      {std::string(100000, '{'), kMaxJsonDepth + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(json_nesting_depth(c.text), c.depth);
  }
}

TEST(JsonText, WholeTextsOnlyAndNoDeeperThanTheLimit) {
  const struct {
    std::string text;
    const char* error;  // nullptr: parses
  } cases[] = {
      {R"({"a":[1,2.5,"x"]})", nullptr},
      {" [1] \n", nullptr},
      {std::string(256, '[') + std::string(256, ']'), nullptr},
      {std::string(257, '[') + std::string(257, ']'), "JSON nests deeper than 256 levels"},
      {std::string(100000, '[') + std::string(100000, ']'), "JSON nests deeper than 256 levels"},
      {"1e400", "number overflow parsing '1e400'"},
      {"NaN", "syntax error while parsing value - invalid literal; last read: 'N'"},
      {"[1] x", "expected end of input"},
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const auto parsed = parse_json(c.text);
    const auto ordered = parse_ordered_json(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed) << parsed.error();
      EXPECT_TRUE(ordered) << ordered.error();
      continue;
    }
    ASSERT_FALSE(parsed);
    ASSERT_FALSE(ordered);
    // Only the end of the message is compared, and both parsers must produce exactly the same
    // text.
    EXPECT_TRUE(parsed.error().ends_with(c.error)) << parsed.error();
    EXPECT_EQ(parsed.error(), ordered.error());
  }
}

}  // namespace
}  // namespace tavlet
