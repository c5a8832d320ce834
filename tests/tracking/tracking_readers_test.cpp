// The native events command's answer for each tracking file of the table the
// page's reader is held to as well (tests/fixtures/tracking_readers.json):
// both readers answer the same events for the same bytes.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tracking/tracking_file.h"

namespace tavlet::tracking {
namespace {

std::string case_bytes(const nlohmann::json& entry) {
  if (entry.contains("text")) return entry["text"].get<std::string>();
  std::string bytes;
  if (entry.contains("hex")) {
    const auto hex = entry["hex"].get<std::string>();
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
  }
  for (const auto& part : entry["parts"]) {
    for (int i = 0; i < part[1].get<int>(); ++i) bytes += part[0].get<std::string>();
  }
  return bytes;
}

TEST(TrackingReaders, AnswerTheTablesEvents) {
  std::ifstream in(std::string(TAVLET_SOURCE_DIR) + "/tests/fixtures/tracking_readers.json");
  ASSERT_TRUE(in) << "the table of tracking files is missing";
  const auto table = nlohmann::json::parse(in);
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& entry : table["cases"]) {
    SCOPED_TRACE(entry["name"].get<std::string>());
    const std::string answer = tracking_json_answer_text(case_bytes(entry));
    EXPECT_EQ(nlohmann::json::parse(answer), entry["events"]);
  }
}

}  // namespace
}  // namespace tavlet::tracking
