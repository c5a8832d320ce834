#pragma once
// Progress of the direct transcode: FFmpeg's "-progress pipe:1" lines turned
// into "export-progress" payloads. Pure; one reader per FFmpeg attempt.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavlet::exporter {

// The payload of "export-progress".
struct ExportProgress {
  float progress_percent = 0;  // 0..99 while running, 100 when finished
  float current_fps = 0;
  uint64_t eta_secs = 0;
  bool is_finished = false;
  std::string output_file;
  bool operator==(const ExportProgress&) const = default;
};

// {"progress_percent", "current_fps", "eta_secs", "is_finished", "output_file"};
// the floats written with their own shortest digits.
nlohmann::ordered_json to_json(const ExportProgress& progress);

inline constexpr float kInitialEncodeFps = 60.0f;

// Reads one attempt's progress lines. Each line may give a finished event
// ("progress=end") and, while the range is not empty, an ordinary event.
class DirectProgressReader {
 public:
  DirectProgressReader(uint64_t total_us, uint32_t output_fps, std::string output_file);

  // One line without its line break (a trailing '\r' is removed here).
  std::vector<ExportProgress> read_line(std::string_view line);

  float current_fps() const { return current_fps_; }
  uint64_t out_time_us() const { return out_time_us_; }

 private:
  ExportProgress ordinary_event() const;

  uint64_t total_us_;
  uint32_t output_fps_;
  std::string output_file_;
  float current_fps_ = kInitialEncodeFps;
  uint64_t out_time_us_ = 0;
};

// Splits a byte stream into lines at '\n', dropping lines that are not valid
// UTF-8; the rest of an unfinished line waits for the next chunk or finish().
class LineSplitter {
 public:
  std::vector<std::string> feed(std::string_view bytes);
  std::vector<std::string> finish();

 private:
  std::string pending_;
};

bool is_valid_utf8(std::string_view text);

}  // namespace tavlet::exporter
