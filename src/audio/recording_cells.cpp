#include "audio/recording_cells.h"

#include <algorithm>

namespace tavlet::audio {

void begin_cells(RecordingCells& c, uint64_t start_time_ns) {
  c.start_time_ns = start_time_ns;
  c.is_recording = true;
}

void pause_cells(RecordingCells& c, uint64_t now_ns) {
  if (c.is_paused.exchange(true)) return;
  c.pause_started_ns = now_ns;
  c.paused_before_last_pause_ns = c.total_paused_ns.load();
  c.last_pause_end_ns = 0;
  c.last_pause_start_ns = now_ns;
}

// No thread sees the flag clear without the pause counted.
void resume_cells(RecordingCells& c, uint64_t now_ns) {
  if (!c.is_paused.load()) return;
  const uint64_t started = c.pause_started_ns.exchange(0);
  if (started != 0 && now_ns > started) c.total_paused_ns += now_ns - started;
  c.last_pause_end_ns = std::max(now_ns, started);
  c.is_paused = false;
}

void stop_cells(RecordingCells& c, uint64_t now_ns) {
  c.stop_time_ns = now_ns;
  // Audio that arrives after the stop belongs up to here: the stop, or the
  // start of the pause it ends.
  const uint64_t open_pause_ns = c.is_paused.load() ? c.pause_started_ns.load() : 0;
  c.paused_before_end_ns = c.total_paused_ns.load();
  c.capture_end_ns = open_pause_ns != 0 ? std::min(open_pause_ns, now_ns) : now_ns;
  resume_cells(c, now_ns);
  c.is_recording = false;
  c.is_cancelled = true;
}

}  // namespace tavlet::audio
