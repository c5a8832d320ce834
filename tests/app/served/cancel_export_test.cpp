// cancel_offline_export raises the one process-wide flag and logs a line each time.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "export/offline_export.h"
#include "served_test_util.h"
#include "tools/setup_state.h"

namespace tavlet::served_test {
namespace {

TEST(CancelOfflineExport, RaisesTheFlagAndLogsEachRequest) {
  TempFolder home;
  ScopedHome scoped(home.path());
  tools::mark_app_handle_stored();  // the application log writes only after the setup step
  auto state = session_only_state();
  EXPECT_EQ(call(state, "cancel_offline_export", "{}").text, "null");
  EXPECT_EQ(call(state, "cancel_offline_export", "{}").text, "null");
  EXPECT_TRUE(exporter::export_cancel_requested());
  tools::reset_app_handle_stored_for_tests();

  std::ifstream log(home.path() + "/.local/share/com.tavlet.app/app_debug.log");
  const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  size_t lines = 0;
  for (size_t at = 0; (at = text.find("] [OfflineExport] Export cancellation requested by user.\n", at)) != std::string::npos; ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << text;
}

}  // namespace
}  // namespace tavlet::served_test
