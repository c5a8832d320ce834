#pragma once
// Keyed command arguments: each argument is a member of the request's JSON
// object under its camelCase key, taken in the order a command declares them.
// The first argument that cannot be taken fails the command with
// "invalid args `{key}` for command `{command}`: {cause}".
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "base/record_reader.h"

namespace tavlet::app::reader {

// The value and record readers themselves sit in base, shared with the export.
using namespace ::tavlet::reader;

// The payload of one request: a parsed JSON value (usually an object), or a
// raw byte payload that carries no keyed arguments.
struct Payload {
  Json value;
  bool is_bytes = false;
};

// Parses the request's JSON text. An empty text is an empty object. Text that
// is not one JSON value (NaN, 1e400, trailing text, nesting deeper than the
// JSON limit) fails the request whatever its command: "invalid args for
// command `{command}`: {the parser's description}".
Result<Payload> parse_payload(std::string_view command, std::string_view json_text, bool is_bytes);

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// One keyed argument. Members of type std::optional are optional keys: an
// absent key and JSON null both leave them empty.
template <class Args>
struct ArgField {
  std::string_view key;
  bool optional = false;
  Status (*read)(const Json& value, Args& args) = nullptr;
};

// arg<&GetAudioWaveformArgs::num_peaks, read_usize>("numPeaks").
template <auto Member, auto Read = &ValueReader<MemberType<Member>>::read>
constexpr ArgField<MemberClass<Member>> arg(std::string_view key) {
  return {key, IsOptional<MemberType<Member>>::value, &read_into<Member, Read>};
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause);

template <class Args>
Result<Args> read_args(std::string_view command, const Payload& payload,
                       std::span<const ArgField<Args>> fields) {
  Args out{};
  for (const auto& field : fields) {
    if (payload.is_bytes) {
      return std::unexpected(invalid_args(
          field.key, command,
          fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                      command, field.key)));
    }
    const Json* value = nullptr;
    if (payload.value.is_object()) {
      auto found = payload.value.find(field.key);
      if (found != payload.value.end()) value = &*found;
    }
    if (value == nullptr) {
      if (field.optional) continue;
      return std::unexpected(invalid_args(
          field.key, command, fmt::format("command {} missing required key {}", command, field.key)));
    }
    if (field.optional && value->is_null()) continue;
    if (auto st = field.read(*value, out); !st)
      return std::unexpected(invalid_args(field.key, command, st.error()));
  }
  return out;
}

}  // namespace tavlet::app::reader
