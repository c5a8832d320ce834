#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavlet::platform {

void set_current_thread_priority(ThreadPriority priority) {
  if (priority != ThreadPriority::kBackground) return;
  // On Linux the nice value belongs to the thread (its task id), not the process.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, tid, 10);
}

}  // namespace tavlet::platform
