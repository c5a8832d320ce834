#pragma once
// The signals that end the program from outside (SIGTERM, which a desktop's
// logout sends; SIGINT, SIGHUP, SIGQUIT) take their default action whatever
// the launcher left: a parent that ignored or blocked them passes that on
// across exec. The web engine resets them when it starts, but only then, so
// until then (the start-up error box) nothing but SIGKILL would end the
// program. Call first thing in main, on the main thread; threads started
// afterwards inherit the unblocked mask.
namespace tavlet::platform {

void restore_termination_signals();

}  // namespace tavlet::platform
