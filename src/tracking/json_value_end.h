#pragma once
// Follows a JSON value's structure byte by byte, holding none of it, to find
// where the value ends: an element of a tracking list that could not be read
// with its neighbours, or one too large to hold. It checks nothing but the
// nesting's depth; the value's bytes are checked when it is parsed. One
// object per value.
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace tavlet::tracking {

inline constexpr bool is_json_space(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

class JsonValueEnd {
 public:
  // Fed the value's bytes from its first, in runs; the end (one past the
  // value's last byte in this run), none when the value goes on, or an error
  // when it nests too deep. A number or word at the end of the text ends
  // there when the text is `final`.
  Result<std::optional<size_t>> feed(std::string_view run, bool final);

 private:
  size_t depth_ = 0;
  bool started_ = false;
  bool scalar_ = false;
  bool in_string_ = false;
  bool escape_ = false;
};

}  // namespace tavlet::tracking
