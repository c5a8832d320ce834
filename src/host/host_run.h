#pragma once
// The page host's entry: assembles the application in the fixed start-up order
// and runs the event loop. Returns only with the exit code of a failed start-up
// (101); normal ends leave through the exit path.

namespace tavlet::host {

int run(int argc, char** argv);

}  // namespace tavlet::host
