#include "tools/setup_state.h"

#include <atomic>

namespace tavlet::tools {
namespace {
std::atomic<bool> handle_stored{false};
}  // namespace

void mark_app_handle_stored() { handle_stored.store(true, std::memory_order_release); }
bool app_handle_stored() { return handle_stored.load(std::memory_order_acquire); }
void reset_app_handle_stored_for_tests() { handle_stored.store(false, std::memory_order_release); }

}  // namespace tavlet::tools
