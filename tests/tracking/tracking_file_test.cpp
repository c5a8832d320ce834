#include <cfloat>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tracking/tracking_file.h"
#include "tracking/tracking_packed.h"
#include "platform/clock.h"

namespace tavlet::tracking {
namespace {

constexpr std::string_view kGolden = R"([
  {
    "timestamp_ms": 1250,
    "event_type": {
      "type": "mouse_move",
      "x": 960,
      "y": 540,
      "x_ratio": 0.5,
      "y_ratio": 0.5,
      "cursor_type": "arrow"
    }
  },
  {
    "timestamp_ms": 1300,
    "event_type": {
      "type": "key_press",
      "key": "A",
      "shortcut": null,
      "action": "down"
    }
  },
  {
    "timestamp_ms": 1333,
    "event_type": {
      "type": "click",
      "button": "left",
      "action": "press",
      "x": 960,
      "y": 540,
      "x_ratio": 0.5,
      "y_ratio": 0.5,
      "zoom_trigger": true,
      "zoom_factor": 1.6,
      "cursor_type": "arrow"
    }
  }
])";

std::vector<InputEvent> golden_events() {
  return {
      {1250, MouseMove{960, 540, 0.5f, 0.5f, "arrow"}},
      {1300, KeyPress{"A", std::nullopt, "down"}},
      {1333, Click{"left", "press", 960, 540, 0.5f, 0.5f, true, 1.6f, "arrow"}},
  };
}

TEST(TrackingFile, WritesTheExampleByteForByteAndReadsItBack) {
  const auto events = golden_events();
  EXPECT_EQ(write_tracking_events(events), kGolden);
  auto read = read_tracking_events(kGolden);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, events);
  EXPECT_EQ(write_tracking_events({}), "[]");
}

TEST(TrackingFile, FloatsUseShortestDigitsAndReadBackExactly) {
  const struct {
    float value;
    std::string_view text;
  } cases[] = {
      {0.0f, "0.0"},           {-0.0f, "-0.0"},       {1.0f, "1.0"},          {0.5f, "0.5"},
      {1.6f, "1.6"},           {0.1f, "0.1"},         {1500.0f, "1500.0"},    {0.000123f, "0.000123"},
      {1e-7f, "1e-7"},         {2.5e-10f, "2.5e-10"}, {1e13f, "1e+13"},       {FLT_MAX, "3.4028235e+38"},
      {-0.25f, "-0.25"},       {123456.7f, "123456.7"}, {1e12f, "1000000000000.0"}, {1e-6f, "0.000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tracking_float_text(c.value), c.text);
    const std::vector<InputEvent> one = {{0, MouseMove{0, 0, c.value, 0.0f, std::nullopt}}};
    auto back = read_tracking_events(write_tracking_events(one));
    ASSERT_TRUE(back.has_value()) << back.error();
    const float read_value = std::get<MouseMove>(back->front().event_type).x_ratio;
    EXPECT_EQ(read_value, c.value);
    EXPECT_EQ(std::signbit(read_value), std::signbit(c.value));
  }
  EXPECT_EQ(tracking_float_text(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(tracking_float_text(-std::numeric_limits<float>::infinity()), "null");
}

TEST(TrackingFile, WritesOptionalFieldsAndTextsAsSpecified) {
  const struct {
    InputEvent event;
    std::string_view body;  // the event_type lines after "type"
  } cases[] = {
      {{0, MouseMove{-5, 7, 0.0f, 1.0f, std::nullopt}},
       "      \"x\": -5,\n      \"y\": 7,\n      \"x_ratio\": 0.0,\n      \"y_ratio\": 1.0\n"},
      {{0, Click{"right", "release", 1, 2, 0.5f, 0.5f, std::nullopt, std::nullopt, "arrow"}},
       "      \"button\": \"right\",\n      \"action\": \"release\",\n      \"x\": 1,\n      \"y\": 2,\n"
       "      \"x_ratio\": 0.5,\n      \"y_ratio\": 0.5,\n      \"cursor_type\": \"arrow\"\n"},
      {{0, KeyPress{"q\"\\/\x7f\xc3\xa9\b\t\n\f\r\x01", "Ctrl + Q", "up"}},
       "      \"key\": \"q\\\"\\\\/\x7f\xc3\xa9\\b\\t\\n\\f\\r\\u0001\",\n      \"shortcut\": \"Ctrl + Q\",\n"
       "      \"action\": \"up\"\n"},
      {{0, Scroll{-120, 3, 4}}, "      \"delta\": -120,\n      \"x\": 3,\n      \"y\": 4\n"},
  };
  for (const auto& c : cases) {
    const std::string text = write_tracking_events(std::span(&c.event, 1));
    SCOPED_TRACE(text);
    const size_t body_start = text.find('\n', text.find("\"type\"")) + 1;
    EXPECT_EQ(text.substr(body_start, text.find("    }") - body_start), c.body);
    auto back = read_tracking_events(text);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->front(), c.event);
  }
  const InputEvent max_stamp{UINT64_MAX, Scroll{}};
  const std::string text = write_tracking_events(std::span(&max_stamp, 1));
  EXPECT_NE(text.find("\"timestamp_ms\": 18446744073709551615,"), std::string::npos);
  EXPECT_EQ(read_tracking_events(text)->front().timestamp_ms, UINT64_MAX);
}

std::string event_text(std::string_view stamp, std::string_view event_type) {
  return fmt::format(R"([{{"timestamp_ms": {}, "event_type": {}}}])", stamp, event_type);
}

constexpr std::string_view kMove = R"({"type": "mouse_move", "x": 1, "y": 2, "x_ratio": 0.5, "y_ratio": 1})";

TEST(TrackingFile, ReaderAcceptsTheLenientForms) {
  const struct {
    std::string text;
    std::vector<InputEvent> expected;
  } cases[] = {
      {" \t\r\n[ \n ]\n", {}},
      {event_text("7", kMove) + "\n", {{7, MouseMove{1, 2, 0.5f, 1.0f, std::nullopt}}}},
      {R"([{"event_type": {"x": 1, "extra": [1, {"a": 2}], "y": 2, "type": "scroll", "delta": 120}, "note": {},
          "timestamp_ms": 3}])",
       {{3, Scroll{120, 1, 2}}}},
      {event_text("1", R"({"type": "key_press", "key": "A", "action": "down"})"),
       {{1, KeyPress{"A", std::nullopt, "down"}}}},
      {event_text("1", R"({"type": "click", "button": "left", "action": "press", "x": -3, "y": 0,
          "x_ratio": 1e-1, "y_ratio": 0, "zoom_trigger": null, "zoom_factor": null, "cursor_type": null})"),
       {{1, Click{"left", "press", -3, 0, 0.1f, 0.0f, std::nullopt, std::nullopt, std::nullopt}}}},
      {R"([[5, ["scroll", -120, 4, 5]], [6, ["key_press", "B", null, "up"]]])",
       {{5, Scroll{-120, 4, 5}}, {6, KeyPress{"B", std::nullopt, "up"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_tracking_events(c.text);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, c.expected);
  }
}

TEST(TrackingFile, ReaderRejectsWithExactMessages) {
  const struct {
    std::string text;
    std::string_view error;
  } cases[] = {
      {"", "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"[]\nx", "parse error at line 2, column 1: syntax error while parsing value - invalid literal; last read: '[]<U+000A>x'; expected end of input"},
      {event_text("12.0", kMove), "invalid type: floating point `12.0`, expected u64 at line 1 column 23"},
      {event_text("-1", kMove), "invalid value: integer `-1`, expected u64 at line 1 column 21"},
      {event_text("18446744073709551616", kMove),
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 39"},
      {R"([{"timestamp_ms": 1, "timestamp_ms": 2}])", "duplicate field `timestamp_ms` at line 1 column 39"},
      {R"([{"timestamp_ms": 1}])", "missing field `event_type` at line 1 column 20"},
      {event_text("1", R"({"x": 1})"), "missing field `type` at line 1 column 43"},
      {event_text("1", R"({"type": "scroll", "type": "scroll", "delta": 1, "x": 1, "y": 1})"),
       "duplicate field `type` at line 1 column 70"},
      {event_text("1", R"({"type": "drag"})"),
       "unknown variant `drag`, expected one of `mouse_move`, `click`, `key_press`, `scroll` at line 1 column 50"},
      {event_text("1", R"({"type": 3})"), "invalid type: integer `3`, expected variant identifier at line 1 column 46"},
      {event_text("1", R"({"type": "scroll", "delta": 1, "x": 10.5, "y": 1})"),
       "invalid type: floating point `10.5`, expected i32 at line 1 column 76"},
      {event_text("1", R"({"type": "scroll", "delta": 1, "x": 3000000000, "y": 1})"),
       "invalid value: integer `3000000000`, expected i32 at line 1 column 82"},
      {event_text("1", R"({"type": "scroll", "delta": 1, "x": 1, "x": 1, "y": 1})"),
       "duplicate field `x` at line 1 column 81"},
      {event_text("1", R"({"type": "scroll", "delta": 1, "x": 1})"), "missing field `y` at line 1 column 73"},
      {event_text("1", R"({"type": "mouse_move", "x": 1, "y": 2, "x_ratio": null, "y_ratio": 1})"),
       "invalid type: null, expected f32 at line 1 column 89"},
      {event_text("1", R"({"type": "key_press", "key": 5, "action": "down"})"),
       "invalid type: integer `5`, expected a string at line 1 column 66"},
      {event_text("1", R"({"type": "click", "button": "left", "action": "press", "x": 1, "y": 1, "x_ratio": 0,
          "y_ratio": 0, "zoom_trigger": 1})"),
       "invalid type: integer `1`, expected a boolean at line 2 column 42"},
      {R"([[5, ["scroll", -120, 4]]])", "invalid length 3, expected variant scroll with 4 elements at line 1 column 24"},
      {R"([[5]])", "invalid length 1, expected struct InputEvent with 2 elements at line 1 column 4"},
      {"[3]", "invalid type: integer `3`, expected struct InputEvent at line 1 column 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_tracking_events(c.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(TrackingFile, AnswerGivesAnEmptyArrayForMissingOrBrokenFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / fmt::format("tavlet_tracking_{}", platform::qpc_now_ns());
  fs::create_directories(dir);
  const fs::path file = dir / "tracking_events.json";
  EXPECT_EQ(load_tracking_file_answer(file), "[]");
  ASSERT_TRUE(save_tracking_file(file, golden_events()).has_value());
  const nlohmann::json loaded = nlohmann::json::parse(load_tracking_file_answer(file));
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[2]["event_type"]["zoom_factor"].get<double>(), 1.6);
  std::ofstream(file, std::ios::trunc) << "[{";
  EXPECT_EQ(load_tracking_file_answer(file), "[]");
  fs::remove_all(dir);
}

std::string answer_text(std::string_view text) {
  auto read = read_tracking_text(text, {.every_text = true});
  return read ? "[" + read->texts + "]" : "[]";
}

// The command's answer is the file's own objects, compact: it must read back
// as the same JSON value the text holds, and every text a document parse
// refuses, or that is no list, is answered with the empty array.
TEST(TrackingFile, AnswerTextReadsBackAsTheFilesValue) {
  const std::string golden = write_tracking_events(golden_events());
  // Compact, in the file's key order.
  EXPECT_TRUE(answer_text(golden).starts_with(
      R"([{"timestamp_ms":1250,"event_type":{"type":"mouse_move","x":960,"y":540,"x_ratio":0.5,)"));
  const std::vector<std::string> texts = {
      golden,
      "[]",
      " \t\r\n[ ] \n",
      R"([{"a":[1,-2,18446744073709551615,-9223372036854775808,0.5,1e-7,1.5E+300,-0.0]}])",
      R"([{"s":"quote\" back\\ slash\/ \b\f\n\r\t \u0001 \u001f \u007f é 😀 \ud83d\ude00 \u2028"}])",
      R"([{"k":null,"t":true,"f":false,"":{"":[]}}])",
      R"([{"dup":1,"dup":2}])",
      // The deepest nesting allowed, inside an event.
      R"([{"a":)" + std::string(254, '[') + std::string(254, ']') + "}]",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    const std::string answer = answer_text(text);
    EXPECT_EQ(nlohmann::json::parse(answer), nlohmann::json::parse(text));
  }
}

TEST(TrackingFile, AnswerTextOfARefusedTextIsTheEmptyArray) {
  const std::vector<std::string> texts = {
      "",
      "{}",
      R"({"a":[1,-2]})",
      "[{",
      "[1,]",
      "[] x",
      "[NaN]",
      "[1e400]",
      "[\"\xff\"]",
      "[\"tab\tinside\"]",
      std::string(257, '[') + std::string(257, ']'),
      std::string(100'000, '['),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(answer_text(text), "[]");
  }
}

}  // namespace
}  // namespace tavlet::tracking
