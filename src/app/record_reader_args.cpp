/*
 * Turns a request's JSON text into the Payload that read_args takes its arguments from, and
 * formats the text used when one argument fails.
 */
#include "app/record_reader_args.h"

#include "base/json_text.h"

namespace tavlet::app::reader {

Result<Payload> parse_payload(std::string_view command, std::string_view json_text, bool is_bytes) {
  Payload payload;
  payload.is_bytes = is_bytes;
  if (is_bytes) return payload;
  // Whitespace-only text counts as empty, so a request with no arguments reads as {}.
  if (json_text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    payload.value = Json::object();
    return payload;
  }
  auto parsed = parse_json(json_text);
  if (!parsed) return fail("invalid args for command `{}`: {}", command, parsed.error());
  payload.value = std::move(*parsed);
  return payload;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

}  // namespace tavlet::app::reader
