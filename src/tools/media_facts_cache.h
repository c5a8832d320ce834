#pragma once
// What ffprobe said of a media file, kept while the file stays unchanged.
// Every ffprobe start costs a few tenths of a second of CPU (it loads some
// two hundred libraries), and the same recording is asked about when it is
// finished, when its project opens and when it is exported. Any thread.
#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "tools/media_probe.h"

namespace tavlet::tools {

// The facts of `path` by run_media_facts_probe, from memory when the same
// ffprobe already answered for this file with the same size and modification
// time. None when `path` is not a regular file (a FIFO or a device is never
// remembered; the caller asks ffprobe itself). An answer is kept only when
// the file did not change while ffprobe read it; failures are not kept.
std::optional<Result<MediaFacts>> probe_media_facts_cached(const std::string& ffprobe_path, const std::string& path,
                                                           std::chrono::milliseconds timeout = kProbeTimeout);

}  // namespace tavlet::tools
