// The native events command's answer for each tracking file of the table the
// page's reader is held to as well (tests/fixtures/tracking_readers.json):
// both readers answer the same events for the same bytes.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "reader_table.h"
#include "tracking/tracking_file.h"

namespace tavlet::tracking {
namespace {

TEST(TrackingReaders, AnswerTheTablesEvents) {
  const auto table = reader_table();
  ASSERT_TRUE(table.contains("cases")) << "the table of tracking files is missing";
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& entry : table["cases"]) {
    SCOPED_TRACE(entry["name"].get<std::string>());
    const std::string answer = tracking_json_answer_text(case_bytes(entry));
    EXPECT_EQ(nlohmann::json::parse(answer), entry["events"]);
  }
}

}  // namespace
}  // namespace tavlet::tracking
