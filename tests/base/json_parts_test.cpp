/*
 * Checks json_list_parts, which cuts the text of a top-level JSON array into parts of about
 * part_bytes. Each part holds whole elements without the outer brackets, so the test wraps each
 * part in brackets and parses it. An empty result means the text is left whole.
 */
#include "base/json_parts.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace tavlet {
namespace {

// The parts, each put in brackets, hold the list's elements in order, and
// only commas between elements (never inside strings or containers) cut.
TEST(JsonParts, CutsBetweenWholeElementsOnly) {
  const struct {
    std::string text;
    size_t part_bytes;
    size_t parts;
  } cases[] = {
      {R"([1,2,3,4,5,6])", 3, 3},
      {R"([{"a":"x,y","b":[1,2,3]},{"c":"\",{"},"s,t",[[1,2],[3]],null])", 4, 5},
      {R"(["\\",",","\\\",",{"k,":{"l":","}}])", 2, 4},
      {R"([{"one":"element longer than a part"}])", 4, 1},
      {R"([1,2,3,4,5,6,7,8,9,10,11,12])", 8, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // An element longer than part_bytes is not split, so the fourth case gives one part.
    const auto parts = json_list_parts(c.text, c.part_bytes);
    ASSERT_EQ(parts.size(), c.parts);
    nlohmann::json joined = nlohmann::json::array();
    for (std::string_view part : parts) {
      for (auto& element : nlohmann::json::parse("[" + std::string(part) + "]")) joined.push_back(element);
    }
    EXPECT_EQ(joined, nlohmann::json::parse(c.text));
  }
}

TEST(JsonParts, LeavesShortTextsAndOtherValuesWhole) {
  for (std::string text : {R"([1,2,3])", R"({"a":[1,2,3,4,5,6,7,8]})", R"("[1,2,3,4,5,6,7,8]")", R"(42)", "[1,2,3,[4,5", "[\"1,2,3,4,5]", ""}) {
    SCOPED_TRACE(text);
    // "[1,2,3]" already fits in 16 bytes. Objects, strings, numbers, unterminated arrays and empty
    // text give no parts even at a 2-byte limit.
    EXPECT_TRUE(json_list_parts(text, text == "[1,2,3]" ? 16 : 2).empty());
  }
}

}  // namespace
}  // namespace tavlet
