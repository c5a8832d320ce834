/*
 * Tests the JSON answer encoder. Doubles and floats print in their shortest round-trip text, whole
 * values keep a trailing ".0", very large and very small values switch to exponent form, and NaN
 * and infinities become null. Objects encode compactly, with fields in the order they were set.
 */
#include "app/json_answer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tavlet::app {
namespace {

// The cases place the double switch to exponent form between 1e15 and 1e16 and between 1e-5 and
// 1e-6. 12345678901234567.0 has no exact double, so it prints as 1.2345678901234568e16.
TEST(JsonAnswer, F64ShortestRoundTripForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {30.0, "30.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {-12.75, "-12.75"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {12345678901234567.0, "1.2345678901234568e16"},
      {1e20, "1e20"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {0.000123, "0.000123"},
      {1.5e-7, "1.5e-7"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_f64(c.value), c.text);
  }
}

// A float prints with the digits that round-trip a float, so 1.0f/3.0f gives the eight digits
// 0.33333334. Its exponent cases differ from the double ones: 0.000001f prints plain.
TEST(JsonAnswer, F32UsesTheFloatsOwnDigits) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.05f, "0.05"},
      {1.0f, "1.0"},
      {1.0f / 3.0f, "0.33333334"},
      {16777216.0f, "16777216.0"},
      {1e13f, "1e13"},
      {0.000001f, "0.000001"},
      {1e-7f, "1e-7"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_f32(c.value), c.text);
  }
  // Inside a document a float keeps its short digits, not its exact double.
  EXPECT_EQ(encode_answer(AnswerJson::array({json_f32(0.05f), json_f32(1.0f / 3.0f), json_f32(1.0f)})),
            "[0.05,0.33333334,1.0]");
  EXPECT_EQ(encode_answer(json_f32(std::numeric_limits<float>::infinity())), "null");
}

TEST(JsonAnswer, CompactWithFieldsInInsertionOrder) {
  AnswerJson record = AnswerJson::object();
  record["path"] = "C:/Videos/a \"b\"\n";
  record["data"] = AnswerJson::object({{"zeta", 1}, {"alpha", nullptr}});
  record["duration_secs"] = std::numeric_limits<double>::quiet_NaN();
  record["count"] = uint64_t{18446744073709551615u};
  record["offset"] = int64_t{-3};
  record["ok"] = false;
  record["list"] = AnswerJson::array();
  // "zeta" stays ahead of "alpha", the uint64 maximum prints in full, and the NaN double becomes
  // null.
  EXPECT_EQ(encode_answer(record),
            R"({"path":"C:/Videos/a \"b\"\n","data":{"zeta":1,"alpha":null},)"
            R"("duration_secs":null,"count":18446744073709551615,"offset":-3,"ok":false,"list":[]})");
  EXPECT_EQ(encode_answer(nullptr), "null");
  EXPECT_EQ(encode_answer("recording_paused"), R"("recording_paused")");
}

TEST(JsonAnswer, InvalidUtf8IsReplacedNotThrown) {
  // Only the opening quote is checked, not what replaces the 0xff byte.
  EXPECT_NO_THROW({
    const std::string text = encode_answer(AnswerJson(std::string("a\xff" "b")));
    EXPECT_EQ(text.front(), '"');
  });
}

}  // namespace
}  // namespace tavlet::app
