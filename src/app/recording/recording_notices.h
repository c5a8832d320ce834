#pragma once
// What the program has to tell the user about recordings that were cut short
// (a crash, a power cut, a full disk): at start-up every session of the
// projects folder left with an unfinished screen video is finished on a
// thread of its own, and each outcome becomes a notice that the editor takes
// once and shows. Process-wide; any thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavlet::app {

// Starts finishing the interrupted sessions of `root` (ffmpeg located on that
// thread), then runs `then` on the same thread once the notices are out (the
// making of lost mixed videos, which nobody waits for). A second call while
// one runs does nothing.
void begin_finishing_interrupted_recordings(std::filesystem::path root, std::function<std::string()> find_ffmpeg,
                                            std::function<void()> then = {});

// Adds a notice (the opening of a session finished one, say).
void add_recording_notice(std::string notice);

// The notices not taken yet, once the start-up finishing is done or `wait`
// has passed (those that come later are taken by the next call).
std::vector<std::string> take_recording_notices(std::chrono::milliseconds wait);

}  // namespace tavlet::app
