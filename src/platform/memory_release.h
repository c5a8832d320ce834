#pragma once
// Large blocks go back to the system when they are freed. Commands carry
// texts of megabytes (documents, events, whatever a page sends); the C
// library otherwise raises its own bound for mapping a block separately to
// the largest block freed so far, after which such blocks come from the heap
// and their memory stays with the process for good. Call once at start-up,
// before any thread exists.
namespace tavlet::platform {

void return_large_blocks_to_the_system();

}  // namespace tavlet::platform
