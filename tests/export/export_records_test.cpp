/*
 * Checks how export requests are read from JSON into config records. Each reader returns either
 * the record or an error text in a fixed "invalid type/value/length ..., expected ..." form, and
 * the tests pin those texts exactly. Records are read from an object with named keys or from an
 * array of positions. Optional keys distinguish absent or null from present, and the preview-only
 * keys are dropped when their type is wrong instead of failing the read.
 */
#include "export/export_records.h"

#include <gtest/gtest.h>

namespace tavlet::exporter {
namespace {

using nlohmann::json;

// Holds only the required keys. Every test starts from this record and patches or removes keys, so
// any error seen comes from the change under test.
json minimal_config() {
  return json::parse(R"({"session_dir":"/s","input_audio_path":"","output_path":"/o.mp4",
    "resolution":"1080p","fps":30,"in_time_ms":0,"out_time_ms":5000})");
}

// Absent optional keys must read as nullopt, not as empty lists or defaults.
TEST(ExportRecords, MinimalRecordLeavesEveryOptionalAbsent) {
  auto got = read_offline_export_config(minimal_config());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->session_dir, "/s");
  EXPECT_EQ(got->fps, 30u);
  EXPECT_EQ(got->out_time_ms, 5000u);
  EXPECT_FALSE(got->padding);
  EXPECT_FALSE(got->mouse_samples);
  EXPECT_FALSE(got->cuts);
  EXPECT_FALSE(got->custom_gradient_colors);
}

// Null and absent both read as nullopt, but an empty array reads as a present, empty list. Code
// downstream can therefore tell "no samples" from "not sent".
TEST(ExportRecords, NullAndEmptyListsDiffer) {
  json j = minimal_config();
  j["padding"] = nullptr;
  j["mouse_samples"] = json::array();
  j["zoom_keyframes"] = nullptr;
  j["frame_shape"] = json::object();  // unknown keys are ignored whatever they hold
  auto got = read_offline_export_config(j);
  ASSERT_TRUE(got) << got.error();
  EXPECT_FALSE(got->padding);
  ASSERT_TRUE(got->mouse_samples);
  EXPECT_TRUE(got->mouse_samples->empty());
  EXPECT_FALSE(got->zoom_keyframes);
}

// Only the three listed shapes are kept. Any other string, a non-string or null reads as nullopt
// and never as an error.
TEST(ExportRecords, AFrameShapeTheLooksDoNotKnowIsIgnored) {
  const struct {
    json value;
    std::optional<std::string> read;
  } cases[] = {
      {"9:16", "9:16"}, {"1:1", "1:1"}, {"16:9", "16:9"}, {"4:3", std::nullopt},
      {"", std::nullopt}, {5, std::nullopt},   {json::array({"9:16"}), std::nullopt}, {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    json j = minimal_config();
    j["aspect_ratio"] = c.value;
    auto got = read_offline_export_config(j);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->aspect_ratio, c.read);
  }
}

// Each preview key is set alone with each wrong-typed value, and the read must still succeed with
// all three keys absent.
TEST(ExportRecords, PreviewKeysOfTheWrongTypeAreIgnoredLikeUnknownKeys) {
  const char* const values[] = {R"("yes")", "1", "{}", R"([{"x":1}])", "[3]", "null"};
  for (const char* key : {"show_keystrokes", "motion_events", "aspect_ratio"}) {
    for (const char* value : values) {
      SCOPED_TRACE(std::string(key) + "=" + value);
      json j = minimal_config();
      j[key] = json::parse(value);
      auto got = read_offline_export_config(j);
      ASSERT_TRUE(got) << got.error();
      EXPECT_FALSE(got->show_keystrokes);
      EXPECT_FALSE(got->motion_events);
      EXPECT_FALSE(got->aspect_ratio);
    }
  }
  // A wrong-typed follow_cursor is dropped on its own: the keyframe survives with its other
  // fields, as target_scale shows.
  for (const char* value : values) {
    SCOPED_TRACE(std::string("follow_cursor=") + value);
    json j = minimal_config();
    j["zoom_keyframes"] = json::parse(R"([{"start_ms":0,"end_ms":1,"target_x":0.5,"target_y":0.5,"target_scale":2}])");
    j["zoom_keyframes"][0]["follow_cursor"] = json::parse(value);
    auto got = read_offline_export_config(j);
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->zoom_keyframes->size(), 1u);
    EXPECT_FALSE(got->zoom_keyframes->at(0).follow_cursor);
    EXPECT_FLOAT_EQ(got->zoom_keyframes->at(0).target_scale, 2.0f);
  }
  // Well typed, they are read.
  json j = minimal_config();
  j["show_keystrokes"] = false;
  j["motion_events"] = json::parse(R"([{"timestamp_ms":5,"x":0.5,"y":0.5,"click":"press"}])");
  auto got = read_offline_export_config(j);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->show_keystrokes, false);
  ASSERT_TRUE(got->motion_events);
  EXPECT_EQ(got->motion_events->at(0).click, "press");
  // A zoom's array form has its five positions only.
  EXPECT_EQ(read_zoom_keyframe(json::parse("[0, 1, 0.5, 0.5, 2, true]")).error(),
            "invalid length 6, expected fewer elements in array");
}

// When error is null, the case switches to removal mode: every key named in patch is erased,
// whatever its value.
struct ConfigFailureCase {
  const char* name;
  const char* patch;  // merged over the minimal record; null values remove keys
  const char* error;
};

// Types are strict here: fps refuses any float, even a whole one like 48.0. An out-of-range
// integer gives "invalid value", while a wrong JSON type gives "invalid type". Nested list entries
// report the first bad field they meet.
TEST(ExportRecords, ConfigFailureTexts) {
  const ConfigFailureCase cases[] = {
      {"fraction fps", R"({"fps":29.97})", "invalid type: floating point `29.97`, expected u32"},
      {"whole float fps", R"({"fps":48.0})", "invalid type: floating point `48.0`, expected u32"},
      {"large float fps", R"({"fps":1e20})", "invalid type: floating point `1e20`, expected u32"},
      {"negative fps", R"({"fps":-1})", "invalid value: integer `-1`, expected u32"},
      {"huge fps", R"({"fps":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"text ms", R"({"in_time_ms":"1500"})", "invalid type: string \"1500\", expected a number"},
      {"null ms", R"({"in_time_ms":null})", "invalid type: null, expected a number"},
      {"null text", R"({"session_dir":null})", "invalid type: null, expected a string"},
      {"bool as text", R"({"bg_type":true})", "invalid type: boolean `true`, expected a string"},
      {"list not array", R"({"cuts":{}})", "invalid type: map, expected a sequence"},
      {"float field", R"({"webcam_position_x":"a"})", "invalid type: string \"a\", expected f32"},
      {"bool field", R"({"show_webcam":1})", "invalid type: integer `1`, expected a boolean"},
      {"colours", R"({"custom_gradient_colors":[1]})",
       "invalid type: integer `1`, expected a string"},
      {"sample click_type", R"({"mouse_samples":[{"timestamp_ms":1,"x":0,"y":0,"is_click":false,"click_type":5}]})",
       "invalid type: integer `5`, expected a string"},
      {"sample is_click", R"({"mouse_samples":[{"timestamp_ms":1,"x":0,"y":0,"is_click":1}]})",
       "invalid type: integer `1`, expected a boolean"},
      {"sample misses x first", R"({"mouse_samples":[{"timestamp_ms":1,"y":0}]})",
       "missing field `x`"},
      {"sample not struct", R"({"mouse_samples":[3]})",
       "invalid type: integer `3`, expected struct MouseSample"},
      {"timestamp", R"({"mouse_samples":[{"timestamp_ms":"1","x":0,"y":0,"is_click":true}]})",
       "invalid type: string \"1\", expected f64"},
      {"keyframe scale", R"({"zoom_keyframes":[{"start_ms":0,"end_ms":1,"target_x":0,"target_y":0}]})",
       "missing field `target_scale`"},
      {"cut short", R"({"cuts":[[1000]]})",
       "invalid length 1, expected struct CutRegion with 2 elements"},
      {"cut long", R"({"cuts":[[1,2,3]]})", "invalid length 3, expected fewer elements in array"},
      {"cut text", R"({"cuts":[{"start_ms":"x","end_ms":1}]})",
       "invalid type: string \"x\", expected a number"},
      {"first missing named", R"({"session_dir":null,"fps":null})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json j = minimal_config();
    json patch = json::parse(c.patch);
    // Both session_dir and fps are removed, and only session_dir is named. The missing key
    // reported is therefore the first in the record's declared order.
    if (c.error == nullptr) {  // remove the keys instead
      for (auto& [k, v] : patch.items()) j.erase(k);
      auto got = read_offline_export_config(j);
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "missing field `session_dir`");
      continue;
    }
    for (auto& [k, v] : patch.items()) j[k] = v;
    auto got = read_offline_export_config(j);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.error);
  }
}

// fps is read and rejected before the absence of session_dir is noticed, even though session_dir
// comes first in declared order.
TEST(ExportRecords, ValuesAreReadInKeyOrderBeforeMissingKeys) {
  json j = minimal_config();
  j.erase("session_dir");
  j["fps"] = "x";
  auto got = read_offline_export_config(j);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "invalid type: string \"x\", expected u32");
}

TEST(ExportRecords, ConfigArrayForm) {
  // The seven required values come first, and 31 nulls fill the optional positions, making 38 in
  // all. A null position reads as absent.
  json arr = json::array({"/s", "", "/o.mp4", "4K", 60, 0, 1000});
  for (int i = 0; i < 31; ++i) arr.push_back(nullptr);
  auto got = read_offline_export_config(arr);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->resolution, "4K");
  EXPECT_EQ(got->fps, 60u);

  // Only the record's 38 positions: the preview's keys beyond them exist in
  // the object form alone, so a longer array is refused like any other.
  const std::pair<size_t, const char*> lengths[] = {
      {37, "invalid length 37, expected struct OfflineExportConfig with 38 elements"},
      {39, "invalid length 39, expected fewer elements in array"},
      {40, "invalid length 40, expected fewer elements in array"},
      {41, "invalid length 41, expected fewer elements in array"},
      {42, "invalid length 42, expected fewer elements in array"},
  };
  for (const auto& [length, error] : lengths) {
    SCOPED_TRACE(length);
    json resized = arr;
    // Each length is made by trimming to 37 and then padding with nulls, so only the count differs
    // from the valid array.
    resized.erase(resized.begin() + 37, resized.end());
    while (resized.size() < length) resized.push_back(nullptr);
    EXPECT_EQ(read_offline_export_config(resized).error(), error);
  }
  // A value that is neither an object nor an array is refused with the record's name in the
  // expected part.
  EXPECT_EQ(read_offline_export_config(json("x")).error(),
            "invalid type: string \"x\", expected struct OfflineExportConfig");
}

// Cut milliseconds are lenient. Floats round half up (1500.5 becomes 1501, 2.5 becomes 3),
// negatives become 0 and too-large values saturate at UINT64_MAX. The export config's in_time_ms
// tested below instead refuses floats.
TEST(ExportRecords, LenientMilliseconds) {
  const std::pair<const char*, uint64_t> cases[] = {
      {"1500", 1500},  {"1500.4", 1500}, {"1500.5", 1501}, {"2.5", 3},
      {"-20", 0},      {"-0.4", 0},      {"-0.5", 0},      {"1e30", UINT64_MAX},
      {"18446744073709551615", UINT64_MAX},
  };
  for (auto [text, want] : cases) {
    SCOPED_TRACE(text);
    auto got = read_cut_region(json::parse(std::string("[") + text + ",0]"));
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->start_ms, want);
  }
  auto cut = read_cut_region(json::parse(R"({"start_ms":2000.7,"end_ms":1000})"));
  ASSERT_TRUE(cut);
  // The reader does not require start before end: 2001 and 1000 are kept as given.
  EXPECT_EQ(*cut, (CutRegion{2001, 1000}));
}

// Nested readers convert numbers: integer x becomes float, and extra keys are ignored. A null or
// missing optional field, such as click_type, x or key, reads as nullopt.
TEST(ExportRecords, NestedRecordsConvertNumbers) {
  auto s = read_mouse_sample(json::parse(R"({"timestamp_ms":3,"x":1,"y":0.25,"is_click":true,"extra":[]})"));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, (MouseSample{3.0, 1.0f, 0.25f, true, std::nullopt}));
  auto k = read_zoom_keyframe(json::parse("[0, 100.5, 0.5, 0.5, 2]"));
  ASSERT_TRUE(k) << k.error();
  EXPECT_FLOAT_EQ(k->target_scale, 2.0f);
  EXPECT_DOUBLE_EQ(k->end_ms, 100.5);
  EXPECT_FALSE(k->follow_cursor);
  auto e = read_motion_event(json::parse(R"({"timestamp_ms":7.5,"x":null,"y":0.5,"key":true,"shortcut":"Ctrl + S"})"));
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(*e, (MotionEventRecord{7.5, std::nullopt, 0.5, std::nullopt, true, "Ctrl + S"}));
  EXPECT_EQ(read_motion_event(json::parse(R"({"x":1})")).error(), "missing field `timestamp_ms`");
}

// The debug text quotes strings with escaped quotes and newlines, and writes absent optionals as
// None and present ones as Some(value).
TEST(ExportRecords, ExportConfigReadingAndDebugText) {
  json j = json::parse(R"({"input_video_path":"/v \"a\".mp4","input_audio_path":"",
    "output_path":"o\n","resolution":"4K","fps":30,"format":"mp4","in_time_ms":0,
    "out_time_ms":1000,"volume_boost":50})");
  auto got = read_export_config(j);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(debug_text(*got),
            "ExportConfig { input_video_path: \"/v \\\"a\\\".mp4\", input_audio_path: \"\", "
            "output_path: \"o\\n\", resolution: \"4K\", fps: 30, format: \"mp4\", in_time_ms: 0, "
            "out_time_ms: 1000, enhance_audio: None, noise_reduction: None, volume_boost: Some(50) }");
  j["in_time_ms"] = 1000.0;
  // Unlike cut times, this record's times are strict u64: a float, even a whole one, and a
  // negative are both refused.
  EXPECT_EQ(read_export_config(j).error(), "invalid type: floating point `1000.0`, expected u64");
  j["in_time_ms"] = -5;
  EXPECT_EQ(read_export_config(j).error(), "invalid value: integer `-5`, expected u64");
  EXPECT_EQ(read_export_config(json::array({"a"})).error(),
            "invalid length 1, expected struct ExportConfig with 11 elements");
  EXPECT_EQ(read_export_config(json(true)).error(),
            "invalid type: boolean `true`, expected struct ExportConfig");
}

}  // namespace
}  // namespace tavlet::exporter
