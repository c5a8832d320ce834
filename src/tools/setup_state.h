#pragma once
// Whether the setup step has stored the application handle. Until it has, the
// application log writes nothing and the locators ignore the tool copies in the
// local data folder. Any thread.
namespace tavlet::tools {

// Called once by the setup step right after it stored the handle; later calls are no-ops.
void mark_app_handle_stored();
bool app_handle_stored();

// Tests only: back to the state before the setup step.
void reset_app_handle_stored_for_tests();

}  // namespace tavlet::tools
