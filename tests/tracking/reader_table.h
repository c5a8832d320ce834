#pragma once
// The table of hostile tracking files the one reader is held to
// (tests/fixtures/tracking_readers.json): each case's bytes are given as text,
// as hex, or as parts repeated.
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace tavlet::tracking {

inline nlohmann::json reader_table() {
  std::ifstream in(std::string(TAVLET_SOURCE_DIR) + "/tests/fixtures/tracking_readers.json");
  return in ? nlohmann::json::parse(in) : nlohmann::json::object();
}

inline std::string case_bytes(const nlohmann::json& entry) {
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

}  // namespace tavlet::tracking
