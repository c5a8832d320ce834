#pragma once
// What an asset reply may hold, given a request's Range header and the size
// the file has when it is opened. The web engine reads the header itself
// (with the browser's own parser) and seeks and counts on the reply's device,
// but trusts the device's size: a first byte at or past the end makes it
// read out of bounds. So the header is read here the way the engine reads it,
// and a range the file cannot satisfy never reaches it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlet::host {

struct AssetReplyPlan {
  enum class Kind {
    kNone = 0,
    kWhole,          // no usable range: the whole file, as it was at opening
    kSpan,           // bytes [first, end) of the file
    kUnsatisfiable,  // a range past the end of the file, or several ranges
  };
  Kind kind = Kind::kNone;
  uint64_t first = 0;
  uint64_t end = 0;  // one past the last byte the reply may hold
};

// `range` is the Range header's value (nothing without one); `size` the
// file's size at opening. A header the engine's parser rejects (junk, an
// unknown unit, a reversed range, a number that overflows, "-0") is ignored,
// as the engine ignores it.
AssetReplyPlan plan_asset_reply(std::optional<std::string_view> range, uint64_t size);

}  // namespace tavlet::host
