/*
 * Turns FFmpeg's progress output into progress payloads. LineSplitter cuts the raw byte stream
 * into UTF-8 lines. DirectProgressReader keeps the latest fps and out_time_us it has seen and
 * returns events for each line. to_json writes each event with its float fields printed at their
 * own shortest digits. The reader's state carries from line to line, so the lines of one attempt
 * must reach the same reader in order, and finish() hands over a last line that has no line break
 * once the stream ends.
 */
#include "export/direct_export_progress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tavlet::exporter {
namespace {

// A float as a JSON number that prints with the float's shortest digits
// (0.05f as 0.05, not 0.05000000074505806).
nlohmann::ordered_json f32_number(float value) {
  // JSON has no NaN or infinity, so a non-finite float is written as null.
  if (!std::isfinite(value)) return nullptr;
  std::array<char, 64> text{};
  // to_chars without a precision prints the shortest digits that read back as the same float;
  // parsing those digits as a double gives a value that prints the same way.
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
  double widened = 0;
  std::from_chars(text.data(), written.ptr, widened);
  return widened;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

bool parse_float(std::string_view text, float& out) {
  // from_chars does not accept a leading '+', so it is stripped first; a bare "+" leaves nothing
  // and fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  // Text after the number fails the whole parse, so "30x" is not taken as 30.
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

bool parse_u64(std::string_view text, uint64_t& out) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// Truncated toward zero; not a number and negatives give 0, too large the maximum.
uint64_t saturating_u64(float value) {
  // Written as !(value > 0) so that NaN, which compares false, also gives 0.
  if (!(value > 0)) return 0;
  // This is 2^64 as a float; casting a value at or above it to uint64_t is undefined, so it
  // saturates first.
  if (value >= 18446744073709551616.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

}  // namespace

nlohmann::ordered_json to_json(const ExportProgress& progress) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["progress_percent"] = f32_number(progress.progress_percent);
  json["current_fps"] = f32_number(progress.current_fps);
  json["eta_secs"] = progress.eta_secs;
  json["is_finished"] = progress.is_finished;
  json["output_file"] = progress.output_file;
  return json;
}

DirectProgressReader::DirectProgressReader(uint64_t total_us, uint32_t output_fps, std::string output_file)
    : total_us_(total_us), output_fps_(output_fps), output_file_(std::move(output_file)) {}

std::vector<ExportProgress> DirectProgressReader::read_line(std::string_view line) {
  // LineSplitter already drops the '\r', but a caller that passes lines directly may still include
  // one.
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::vector<ExportProgress> events;
  if (line.starts_with("fps=")) {
    float fps = 0;
    // A value that does not parse, or is 0 or below, keeps the previous fps, so the rate used for
    // the ETA stays positive.
    if (parse_float(trim(line.substr(4)), fps) && fps > 0) current_fps_ = fps;
  } else if (line.starts_with("out_time_us=")) {
    uint64_t out_time_us = 0;
    // A value that is not numeric keeps the last time seen.
    if (parse_u64(trim(line.substr(12)), out_time_us)) out_time_us_ = out_time_us;
  } else if (line.starts_with("progress=end")) {
    // The finished event comes before the ordinary event of the same line, with 100 percent and an
    // ETA of 0.
    events.push_back({100.0f, current_fps_, 0, true, output_file_});
  }
  // Every line reports, whatever it held: FFmpeg writes a block of lines per update.
  if (total_us_ > 0) events.push_back(ordinary_event());
  return events;
}

ExportProgress DirectProgressReader::ordinary_event() const {
  const float remaining = static_cast<float>(total_us_ > out_time_us_ ? total_us_ - out_time_us_ : 0);
  // This is output microseconds encoded per second of wall time. For example, encoding at 60 fps
  // into a 30 fps output gives 2,000,000 µs/s, so 10,000,000 µs remaining gives an ETA of 5 s.
  const float rate_us_per_s = current_fps_ * 1'000'000.0f / static_cast<float>(output_fps_);
  const float percent =
      std::min(static_cast<float>(out_time_us_) / static_cast<float>(total_us_) * 100.0f, 99.0f);
  return {percent, current_fps_, saturating_u64(remaining / rate_us_per_s), false, output_file_};
}

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (char c : bytes) {
    if (c != '\n') {
      // Bytes collect until '\n', so a line split across chunks is joined.
      pending_ += c;
      continue;
    }
    if (pending_.ends_with('\r')) pending_.pop_back();
    // An invalid line is dropped without notice; pending_ is cleared either way, which resets it
    // after the move.
    if (is_valid_utf8(pending_)) lines.push_back(std::move(pending_));
    pending_.clear();
  }
  return lines;
}

std::vector<std::string> LineSplitter::finish() {
  std::vector<std::string> lines;
  // An empty remainder adds nothing, so a stream ending in '\n' yields no empty last line.
  if (!pending_.empty()) {
    if (pending_.ends_with('\r')) pending_.pop_back();
    if (is_valid_utf8(pending_)) lines.push_back(std::move(pending_));
    pending_.clear();
  }
  return lines;
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // A lead byte of 110xxxxx starts a two-byte form and gives 5 payload bits; the next two
      // branches handle three and four bytes in the same way.
      length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07;
    } else {
      // A continuation byte in lead position, or a byte of 0xF8 or above, is never a valid lead.
      return false;
    }
    // A sequence cut short by the end of the text fails.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      // Each following byte must be 10xxxxxx and adds 6 bits.
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so it is
    // rejected as overlong.
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace tavlet::exporter
