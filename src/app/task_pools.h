#pragma once
// Bounded worker pools for the asynchronous commands. A page can send as many
// requests as it likes; each pool runs a fixed number at once and queues the
// rest, so a flood of waveform reads cannot start hundreds of threads and
// FFmpeg processes, and a short command never waits behind an export.
#include <cstddef>
#include <functional>

namespace tavlet::app {

enum class TaskPool {
  kNone = 0,
  kMedia,      // probes, waveforms, smart trim, the project listing: one worker per core
  kLong,       // exports, appends, the keyframe proxy: a few at a time
  kRecording,  // preparing and starting a recording: never behind the others
  kDocuments,  // project saves: one at a time, in the order they were sent
};

// Workers each pool may run at once.
size_t pool_capacity(TaskPool pool);

// Queues `task` on `pool`. Workers start on demand up to the pool's capacity
// and live for the rest of the process (they are never joined, so an export
// still running does not hold up the exit). False when the pool has no worker
// and none can be started; the task is then dropped. Any thread.
bool post_to_pool(TaskPool pool, std::function<void()> task);

}  // namespace tavlet::app
