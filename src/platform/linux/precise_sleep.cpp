/*
 * Sleeps until an absolute monotonic-clock deadline given in nanoseconds, and gives the processor
 * a spin-wait hint on x86 and ARM64 builds.
 */
#include "platform/precise_sleep.h"

#include <cerrno>
#include <ctime>

namespace tavlet::platform {

void sleep_until_ns(uint64_t deadline_ns) {
  // Same clock as qpc_now_ns; an absolute deadline survives interruptions.
  timespec deadline{static_cast<time_t>(deadline_ns / 1'000'000'000ull),
                    static_cast<long>(deadline_ns % 1'000'000'000ull)};
  // clock_nanosleep returns the error number itself, so only EINTR retries and any other result
  // ends the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace tavlet::platform
