// The process entry. Compiled into the executable only: the application
// library globs this folder too, where it must add no `main`.
#ifdef TAVLET_EXECUTABLE_MAIN
#include "host/host_run.h"

int main(int argc, char** argv) { return tavlet::host::run(argc, argv); }
#endif
