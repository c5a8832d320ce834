/*
 * Works out which bytes an asset reply may carry by reading a Range header as permissively as the
 * web engine does. parse checks for a case-insensitive "bytes" unit, splits the rest on commas,
 * trims spaces and tabs, and turns each piece into a Spec. Any malformed piece makes the whole
 * header count as absent. plan_asset_reply then combines the parsed specs with the file size and
 * returns a whole-file, span or unsatisfiable plan.
 */
#include "host/asset_range.h"

#include <charconv>
#include <vector>

namespace tavlet::host {
namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A whole decimal number (a sign allowed, as the engine's parser allows one).
std::optional<int64_t> number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars alone would accept a numeric prefix such as "12x", so the whole text must be
  // consumed; empty text and a value that overflows int64_t also yield nothing.
  if (ec != std::errc{} || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

struct Spec {
  std::optional<int64_t> first;
  std::optional<int64_t> last;
  int64_t suffix = 0;
};

// The ranges of a "bytes=" header, or nothing when the engine would ignore it.
std::optional<std::vector<Spec>> parse(std::string_view header) {
  const size_t equals = header.find('=');
  if (equals == std::string_view::npos || !equals_ignoring_case(trim(header.substr(0, equals)), "bytes")) {
    return std::nullopt;
  }
  std::vector<Spec> specs;
  std::string_view rest = header.substr(equals + 1);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view value = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // Empty pieces, as in "bytes=0-1,,", are skipped rather than rejected.
    if (value.empty()) continue;
    const size_t dash = value.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view first_text = trim(value.substr(0, dash));
    const std::string_view last_text = trim(value.substr(dash + 1));
    Spec spec;
    if (!first_text.empty()) {
      spec.first = number(first_text);
      if (!spec.first) return std::nullopt;
    }
    if (!last_text.empty()) {
      const auto last = number(last_text);
      if (!last) return std::nullopt;
      // With no first byte, the number is a suffix length: "-500" asks for the last 500 bytes.
      if (spec.first) spec.last = last;
      else spec.suffix = *last;
    } else if (!spec.first) {
      return std::nullopt;
    }
    // A zero suffix ("-0") and a reversed range such as "5-3" fail here, so the whole header is
    // ignored rather than the piece dropped.
    const bool valid = spec.suffix > 0 || (spec.first && *spec.first >= 0 && (!spec.last || *spec.last >= *spec.first));
    if (!valid) return std::nullopt;
    specs.push_back(spec);
  }
  if (specs.empty()) return std::nullopt;
  return specs;
}

}  // namespace

AssetReplyPlan plan_asset_reply(std::optional<std::string_view> range, uint64_t size) {
  using Kind = AssetReplyPlan::Kind;
  const auto specs = range ? parse(*range) : std::nullopt;
  if (!specs) return {Kind::kWhole, 0, size};
  // Media elements ask for one range at a time; several would need a
  // multipart reply the engine does not make.
  if (specs->size() != 1) return {Kind::kUnsatisfiable};
  const Spec& spec = specs->front();
  if (!spec.first) {
    const uint64_t length = static_cast<uint64_t>(spec.suffix);
    if (size == 0) return {Kind::kUnsatisfiable};
    // A suffix longer than the file serves all of it: a suffix of 500 on a 200-byte file gives [0,
    // 200), and on a 1000-byte file gives [500, 1000).
    return {Kind::kSpan, length >= size ? 0 : size - length, size};
  }
  const auto first = static_cast<uint64_t>(*spec.first);
  // This also covers an empty file, where every first byte is refused.
  if (first >= size) return {Kind::kUnsatisfiable};
  // The last byte is inclusive, hence the +1, and a last byte past the end is clipped: "10-99" on
  // a 50-byte file gives [10, 50).
  const uint64_t end = spec.last && static_cast<uint64_t>(*spec.last) < size ? static_cast<uint64_t>(*spec.last) + 1 : size;
  return {Kind::kSpan, first, end};
}

}  // namespace tavlet::host
