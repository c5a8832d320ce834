#pragma once
// Scheduling priority of the calling thread. Work that a page can queue in
// bulk (waveforms, probes) runs below the window and web engine threads, so
// the windows keep answering while it is worked off. Children the thread
// starts inherit its priority. Failures are ignored.
namespace tavlet::platform {

enum class ThreadPriority {
  kNone = 0,
  kBackground,  // a few steps below normal
};

void set_current_thread_priority(ThreadPriority priority);

}  // namespace tavlet::platform
