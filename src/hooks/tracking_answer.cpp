// The tracking file as the compact JSON text of an answer, in one pass over
// the file's text: nlohmann's event parser checks the syntax and the UTF-8 of
// every string while each value is written straight into the answer, so no
// document is built, copied or walked. A long recording's file holds a few
// hundred thousand values; building a tree of them and then a second one in
// answer order cost several times the parse itself.
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/float_text.h"
#include "base/json_text.h"
#include "hooks/tracking_file.h"
#include "platform/regular_file.h"

namespace tavlet::hooks {
namespace {

// Escapes as JSON requires and no more: the quotation mark, the backslash and
// the characters below 0x20. The parser has already refused ill-formed UTF-8.
void append_string(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, run, std::string::npos);
  out += '"';
}

// Receives the parser's events in text order and writes the compact text.
// A comma goes before every value or key that is not the first of its array
// or object; a value right after a key never takes one.
class CompactWriter : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit CompactWriter(std::string& out) : out_(out) {}

  bool null() override { return put("null"); }
  bool boolean(bool value) override { return put(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return put(fmt::format("{}", value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(fmt::format("{}", value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(format_f64(value)); }
  bool string(string_t& value) override {
    separate();
    append_string(out_, value);
    return true;
  }
  bool binary(binary_t&) override { return false; }  // never produced by a JSON text
  bool start_object(std::size_t) override { return open('{'); }
  bool key(string_t& name) override {
    separate();
    append_string(out_, name);
    out_ += ':';
    after_key_ = true;
    return true;
  }
  bool end_object() override { return close('}'); }
  bool start_array(std::size_t) override { return open('['); }
  bool end_array() override { return close(']'); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  void separate() {
    if (after_key_) {
      after_key_ = false;
    } else if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }
  bool put(std::string_view text) {
    separate();
    out_ += text;
    return true;
  }
  // The parser keeps its own nesting on a heap stack; the limit keeps the
  // answer within what the page's reader and every later walker accept.
  bool open(char bracket) {
    separate();
    if (++depth_ > kMaxJsonDepth) return false;
    out_ += bracket;
    first_ = true;
    return true;
  }
  bool close(char bracket) {
    --depth_;
    out_ += bracket;
    first_ = false;
    return true;
  }

  std::string& out_;
  size_t depth_ = 0;
  bool first_ = true;
  bool after_key_ = false;
};

}  // namespace

std::string tracking_json_answer_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  CompactWriter writer(out);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(text, &writer, nlohmann::json::input_format_t::json, true);
  } catch (const nlohmann::json::exception&) {
    parsed = false;
  }
  return parsed ? out : std::string("[]");
}

std::string load_tracking_file_answer(const std::filesystem::path& file) {
  // Unreadable, not a regular file, too large, malformed or too deep: the
  // session has no tracking data.
  auto text = platform::read_regular_file(file, platform::kDocumentMaxBytes);
  if (!text) return "[]";
  return tracking_json_answer_text(*text);
}

}  // namespace tavlet::hooks
