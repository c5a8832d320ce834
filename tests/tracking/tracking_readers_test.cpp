// The one reader of tracking files held to the table of hostile files
// (tests/fixtures/tracking_readers.json): the events command's answer holds
// the table's events, and the packed columns hold them as the page keeps
// them, however the file is cut into pieces and chunks.
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "reader_table.h"
#include "tracking/tracking_packed.h"

namespace tavlet::tracking {
namespace {

using json = nlohmann::json;

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The page's packing of one event: a flat pointer move is its time and ratios.
void expect_packed(const PackedTracking& packed, size_t i, size_t& other, const json& others, const json& event) {
  const json* type = event.is_object() && event.contains("event_type") ? &event["event_type"] : nullptr;
  const bool move = type && type->is_object() && event["timestamp_ms"].is_number() && type->value("type", json()) == "mouse_move" &&
                    !type->contains("MouseMove") && !type->contains("Click") && !type->contains("KeyPress");
  if (!move) {
    EXPECT_EQ(packed.kinds[i], static_cast<uint8_t>(PackedKind::kOther)) << "event " << i;
    EXPECT_EQ(others[other++], event) << "event " << i;
    return;
  }
  EXPECT_TRUE(same_double(packed.times[i], event["timestamp_ms"].get<double>())) << "event " << i;
  const json x = type->value("x_ratio", json());
  const json y = type->value("y_ratio", json());
  if (x.is_number() && y.is_number()) {
    EXPECT_EQ(packed.kinds[i], static_cast<uint8_t>(PackedKind::kMoveWithRatios)) << "event " << i;
    EXPECT_TRUE(same_double(packed.xs[i], x.get<double>())) << "event " << i;
    EXPECT_TRUE(same_double(packed.ys[i], y.get<double>())) << "event " << i;
  } else {
    EXPECT_EQ(packed.kinds[i], static_cast<uint8_t>(PackedKind::kMoveWithoutRatios)) << "event " << i;
  }
}

// The others one by one, cut where their ends say, as the page cuts them.
json others_of(const PackedTracking& packed) {
  json others = json::array();
  size_t start = 0;
  for (uint32_t end : packed.other_ends) {
    others.push_back(json::parse(packed.others.substr(start, end - start)));
    start = end + 1;
  }
  return others;
}

TEST(TrackingReaders, AnswerTheTablesEvents) {
  const auto table = reader_table();
  ASSERT_TRUE(table.contains("cases")) << "the table of tracking files is missing";
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& entry : table["cases"]) {
    SCOPED_TRACE(entry["name"].get<std::string>());
    const std::string bytes = case_bytes(entry);
    const json& events = entry["events"];
    std::string whole;
    for (size_t chunk : {size_t{1}, size_t{5}, size_t{64}, size_t{4} << 20}) {
      for (size_t piece : {size_t{7}, size_t{16} << 20}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", piece " << piece);
        TrackingReadOptions options;
        options.every_text = true;
        options.chunk_bytes = chunk;
        options.piece_bytes = piece;
        const auto read = read_tracking_text(bytes, options);
        // A refused file holds no events.
        if (!read) {
          EXPECT_EQ(events, json::array()) << read.error();
          continue;
        }
        EXPECT_EQ(json::parse("[" + read->texts + "]"), events);
        ASSERT_EQ(read->kinds.size(), events.size());
        const json others = others_of(*read);
        size_t other = 0;
        for (size_t i = 0; i < events.size(); ++i) expect_packed(*read, i, other, others, events[i]);
        EXPECT_EQ(others.size(), other);
        // Every way of reading gives the same bytes.
        if (whole.empty()) whole = packed_tracking_bytes(*read);
        EXPECT_EQ(packed_tracking_bytes(*read), whole);
      }
    }
  }
}

}  // namespace
}  // namespace tavlet::tracking
