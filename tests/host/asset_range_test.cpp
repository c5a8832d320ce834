/*
 * Checks how plan_asset_reply answers a Range header, or its absence, for a file of a given size.
 * Each row expects a whole reply, one span, or an unsatisfiable answer. A span is half-open:
 * "bytes=0-9" on 1000 bytes gives first 0 and end 10. Each row runs under a trace that names its
 * header, so a failing row can be found in the output.
 */
#include "host/asset_range.h"

#include <gtest/gtest.h>

namespace tavlet::host {
namespace {

using Kind = AssetReplyPlan::Kind;

struct Case {
  const char* header;  // nullptr: no Range header
  uint64_t size;
  Kind kind;
  // Offset of the first byte served; end is one past the last, so a span covers end - first bytes.
  uint64_t first;
  uint64_t end;
};

// Suffix ranges count back from the size: "bytes=-100" on 1000 gives 1000 - 100 = 900 up to 1000,
// and "bytes=-5000" is clamped to start at 0. An end past the size is cut to the size, so
// "990-5000" gives 990 to 1000.
TEST(AssetRange, PlansEveryRangeAgainstTheSizeAtOpening) {
  const Case cases[] = {
      {nullptr, 1000, Kind::kWhole, 0, 1000},
      {"bytes=0-9", 1000, Kind::kSpan, 0, 10},
      {"bytes=10-", 1000, Kind::kSpan, 10, 1000},
      {"bytes=990-5000", 1000, Kind::kSpan, 990, 1000},
      {"bytes=999-999", 1000, Kind::kSpan, 999, 1000},
      {"bytes=-100", 1000, Kind::kSpan, 900, 1000},
      {"bytes=-5000", 1000, Kind::kSpan, 0, 1000},
      {" BYTES = 5 - 9 ", 1000, Kind::kSpan, 5, 10},
      {"bytes=,5-9,", 1000, Kind::kSpan, 5, 10},
      // At, past and far past the end.
      {"bytes=1000-", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=1000-1000", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=999999999999-", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=9223372036854775807-", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, Kind::kUnsatisfiable, 0, 0},
      {"bytes=-1", 0, Kind::kUnsatisfiable, 0, 0},
      // Several ranges.
      {"bytes=0-9,20-29", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=0-9,5000-", 1000, Kind::kUnsatisfiable, 0, 0},
      // What the engine ignores is served whole.
      {"bytes=9-5", 1000, Kind::kWhole, 0, 1000},
      {"bytes=-0", 1000, Kind::kWhole, 0, 1000},
      {"bytes=0-99999999999999999999", 1000, Kind::kWhole, 0, 1000},
      {"bytes=99999999999999999999-", 1000, Kind::kWhole, 0, 1000},
      {"bytes=abc-", 1000, Kind::kWhole, 0, 1000},
      {"bytes=5", 1000, Kind::kWhole, 0, 1000},
      {"bytes=-", 1000, Kind::kWhole, 0, 1000},
      {"bytes=", 1000, Kind::kWhole, 0, 1000},
      {"items=0-9", 1000, Kind::kWhole, 0, 1000},
      {"bytes=0-9,junk", 1000, Kind::kWhole, 0, 1000},
      {"", 1000, Kind::kWhole, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header ? c.header : "(none)");
    // A null header becomes std::nullopt, so a missing header stays distinct from an empty one (""
    // in the last row); both are expected to be served whole.
    const auto plan = plan_asset_reply(c.header ? std::optional<std::string_view>(c.header) : std::nullopt, c.size);
    EXPECT_EQ(plan.kind, c.kind);
    // The unsatisfiable rows hold zeros only to fill the struct, so their offsets are never
    // compared.
    if (c.kind == Kind::kUnsatisfiable) continue;
    EXPECT_EQ(plan.first, c.first);
    EXPECT_EQ(plan.end, c.end);
  }
}

}  // namespace
}  // namespace tavlet::host
