/*
 * Checks the JSON record reader against the exact messages expected by whatever reads its errors.
 * It covers how a value is described in an error, what each primitive reader accepts and refuses,
 * and how a RecordingConfig is read from either an object or a positional array. The expected
 * strings are the contract: each failure names the kind of value found and what was expected. Any
 * change in wording, or in which error is reported first, shows up here as a failing case.
 */
#include "base/record_reader.h"

#include <gtest/gtest.h>

#include "app/records/recording_config.h"

namespace tavlet::app {
namespace {

using reader::Json;

TEST(RecordReader, DescribesValuesLikeTheFrontEndReads) {
  const struct {
    const char* json;
    const char* description;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-1", "integer `-1`"},
      {"4294967296", "integer `4294967296`"},
      {"30.0", "floating point `30.0`"},
      {"3e1", "floating point `30.0`"},
      {"29.97", "floating point `29.97`"},
      {"1e20", "floating point `1e20`"},
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
      {R"("1500")", R"(string "1500")"},
      {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u{1}")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(reader::describe(Json::parse(c.json)), c.description);
  }
}

TEST(RecordReader, PrimitiveReadersAcceptAndRefuse) {
  // Reduces a result to "ok" or to its error text, so an accepted value and a refused one compare
  // the same way.
  auto error = [](auto result) { return result ? std::string("ok") : result.error(); };
  // A type error (the wrong JSON kind, including a float with no fraction such as 30.0) is
  // reported differently from a value error. A value error is the right kind out of range, such as
  // -1 or 4294967296 (2^32).
  EXPECT_EQ(error(reader::read_u32(Json::parse("30.0"))),
            "invalid type: floating point `30.0`, expected u32");
  EXPECT_EQ(error(reader::read_u32(Json::parse("-1"))), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(error(reader::read_u32(Json::parse("4294967296"))),
            "invalid value: integer `4294967296`, expected u32");
  // 4294967295 is 2^32 - 1, the largest value a u32 accepts.
  EXPECT_EQ(reader::read_u32(Json::parse("4294967295")).value(), 4294967295u);
  EXPECT_EQ(error(reader::read_u32(Json::parse(R"("30")"))), R"(invalid type: string "30", expected u32)");
  EXPECT_EQ(error(reader::read_u64(Json::parse("-1"))), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(error(reader::read_usize(Json::parse("2.5"))),
            "invalid type: floating point `2.5`, expected usize");
  EXPECT_EQ(error(reader::read_u8(Json::parse("256"))), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(error(reader::read_bool(Json::parse(R"("true")"))),
            R"(invalid type: string "true", expected a boolean)");
  EXPECT_EQ(error(reader::read_string(Json::parse("null"))), "invalid type: null, expected a string");
  EXPECT_EQ(error(reader::read_f32(Json::parse("[]"))), "invalid type: sequence, expected f32");
  EXPECT_EQ(error(reader::read_f64(Json::parse("{}"))), "invalid type: map, expected f64");
  // Any number reads as a float; a 64-bit integer rounds straight to f32.
  EXPECT_EQ(reader::read_f64(Json::parse("-3")).value(), -3.0);
  EXPECT_EQ(reader::read_f32(Json::parse("0.1")).value(), 0.1f);
  // 16777217 is 2^24 + 1, the first integer that f32 cannot hold exactly, so it lands on 16777216.
  EXPECT_EQ(reader::read_f32(Json::parse("16777217")).value(), 16777216.0f);
  // A byte vector reads each element as a u8, so a single 300 fails the whole read. A string is
  // not accepted in place of an array.
  EXPECT_EQ(error(reader::ValueReader<std::vector<uint8_t>>::read(Json::parse("[1, 300]"))),
            "invalid value: integer `300`, expected u8");
  EXPECT_EQ(error(reader::ValueReader<std::vector<uint8_t>>::read(Json::parse(R"("AAEC")"))),
            R"(invalid type: string "AAEC", expected a sequence)");
}

// Builds the expected struct in field order. output_path defaults to empty and project_name to
// absent, matching what the reader fills in when those keys are left out.
RecordingConfig config(std::string source_id, std::optional<std::string> mic, bool system_audio,
                       std::optional<std::string> webcam, uint32_t fps, std::string output_path = "",
                       std::optional<std::string> project_name = std::nullopt) {
  return {std::move(source_id), std::move(mic),         system_audio, std::move(webcam), fps,
          std::move(output_path), std::move(project_name)};
}

// The object form ignores unknown keys such as "sourceId" and "extra", and takes null for an
// optional device id. The array form reads fields by position, and its last two elements may be
// left off.
TEST(RecordReader, RecordingConfigAcceptedForms) {
  const struct {
    const char* json;
    RecordingConfig expected;
  } cases[] = {
      {R"({"source_id":"display_0","system_audio":false,"fps":30})",
       config("display_0", std::nullopt, false, std::nullopt, 30)},
      {R"({"source_id":"display_1","mic_device_id":"audio_in_0","system_audio":true,
           "webcam_device_id":null,"fps":0,"output_path":"D:/Rec","project_name":"",
           "sourceId":5,"extra":{"x":[1,2]}})",
       config("display_1", "audio_in_0", true, std::nullopt, 0, "D:/Rec", "")},
      {R"(["display_0", null, true, null, 30])", config("display_0", std::nullopt, true, std::nullopt, 30)},
      {R"(["display_0", "m", false, "default_cam", 60, "out", "Demo"])",
       config("display_0", "m", false, "default_cam", 60, "out", "Demo")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = read_recording_config(Json::parse(c.json));
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.expected);
  }
}

// "sourceId" is not accepted as an alias of source_id. A null output_path is refused because that
// field is a plain string, not an optional one. For short arrays the reported length is the index
// of the first missing required element, with the optional mic and webcam slots passed over: one
// element gives 2 (system_audio) and three give 4 (fps). A type error in an eight-element array is
// reported before the length, so elements are read before the count is checked.
TEST(RecordReader, RecordingConfigFailures) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"source_id":"display_0","system_audio":false,"fps":30.0})",
       "invalid type: floating point `30.0`, expected u32"},
      {R"({"source_id":"display_0","system_audio":false,"fps":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"source_id":"display_0","system_audio":false,"fps":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"source_id":"display_0","system_audio":false,"fps":30,"output_path":null})",
       "invalid type: null, expected a string"},
      {R"({"source_id":"display_0","system_audio":"true","fps":30})",
       R"(invalid type: string "true", expected a boolean)"},
      {R"({"sourceId":"display_0","system_audio":false,"fps":30})", "missing field `source_id`"},
      {R"({})", "missing field `source_id`"},
      {R"({"source_id":"d"})", "missing field `system_audio`"},
      {R"({"source_id":"d","system_audio":true})", "missing field `fps`"},
      // Members are read in ascending key order, and a bad value wins over a missing field.
      {R"({"system_audio":1,"fps":"x"})", R"(invalid type: string "x", expected u32)"},
      {R"({"webcam_device_id":5,"mic_device_id":false})", "invalid type: boolean `false`, expected a string"},
      {R"([])", "invalid length 0, expected struct RecordingConfig with 7 elements"},
      {R"(["display_0"])", "invalid length 2, expected struct RecordingConfig with 7 elements"},
      {R"(["display_0", null])", "invalid length 2, expected struct RecordingConfig with 7 elements"},
      {R"(["display_0", null, true])", "invalid length 4, expected struct RecordingConfig with 7 elements"},
      {R"(["display_0", null, true, null])", "invalid length 4, expected struct RecordingConfig with 7 elements"},
      {R"(["d", null, true, null, 30, "", null, 1])", "invalid length 8, expected fewer elements in array"},
      {R"(["d", null, true, null, 30.5, "", null, 1])", "invalid type: floating point `30.5`, expected u32"},
      {R"("display_0")", R"(invalid type: string "display_0", expected struct RecordingConfig)"},
      {R"(30)", "invalid type: integer `30`, expected struct RecordingConfig"},
      {R"(null)", "invalid type: null, expected struct RecordingConfig"},
  };
  // Worked example of the key order: "fps" sorts before "source_id" and "system_audio", so
  // {"system_audio":1,"fps":"x"} reports the fps type error. Likewise "mic_device_id" sorts before
  // "webcam_device_id".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = read_recording_config(Json::parse(c.json));
    // ASSERT_FALSE stops the case before error() is called on a result that holds a value.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.error);
  }
}

}  // namespace
}  // namespace tavlet::app
