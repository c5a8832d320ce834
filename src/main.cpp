// The process entry: the page host runs the program.
#include "host/host_run.h"

int main(int argc, char** argv) { return tavlet::host::run(argc, argv); }
