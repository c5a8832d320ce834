/*
 * Resets SIGTERM, SIGINT, SIGHUP and SIGQUIT to their default actions and unblocks them.
 */
#include "platform/termination_signals.h"

#include <pthread.h>
#include <signal.h>

namespace tavlet::platform {

void restore_termination_signals() {
  constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  sigset_t set;
  sigemptyset(&set);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  // Each handler is reset for the whole process, but the unblock afterwards changes only the
  // calling thread's mask.
  for (int signal_number : kSignals) {
    ::sigaction(signal_number, &defaults, nullptr);
    sigaddset(&set, signal_number);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace tavlet::platform
