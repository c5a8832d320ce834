/*
 * Serializes the events with write_tracking_events and hands the whole text to the atomic file
 * writer, owner-only.
 */
#include "tracking/tracking_file.h"
#include "platform/atomic_file.h"

namespace tavlet::tracking {

Status save_tracking_file(const std::filesystem::path& file, std::span<const InputEvent> events) {
  return platform::write_file_atomically(file, write_tracking_events(events), platform::FileAccess::OwnerOnly);
}

}  // namespace tavlet::tracking
