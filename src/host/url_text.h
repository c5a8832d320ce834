#pragma once
// Percent-decoding of request paths. Bytes that do not form valid UTF-8 after
// decoding become U+FFFD, so every decoded path is valid UTF-8.
#include <string>
#include <string_view>

namespace tavlet::host {

std::string percent_decode(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tavlet::host
