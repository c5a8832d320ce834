#pragma once
// InputTracker: the mouse and keyboard tracker. Filled in by its subsystem; idle at construction.

namespace tavlet::hooks {

class InputTracker {
 public:
  InputTracker() = default;
};

}  // namespace tavlet::hooks
