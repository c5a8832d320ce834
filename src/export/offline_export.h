#pragma once
// The offline export: one recorded session folder and the editor's settings
// become a finished MP4. One export runs at a time; the cancel flag is
// process-wide and cleared when a run starts.
#include <optional>
#include <string>

#include "base/result.h"
#include "export/export_pipeline.h"
#include "export/export_records.h"

namespace tavlet::exporter {

// Programs the run uses; empty fields are located (find_ffmpeg, find_ffprobe,
// preferred_encoder) when the run starts.
struct ExportTools {
  std::string ffmpeg;
  std::string ffprobe;
  std::string encoder;
};

struct OfflineExportOptions {
  ExportTools tools;
  // Replaces the compositor (benchmarks use it for the bare pipe baseline).
  FrameComposer composer_override;
};

// The body of the command `start_offline_export`. Blocking: the command layer
// calls it on a worker thread. The answer is the output path, or the error text
// ("Export was cancelled" after a cancel, "An export is already running").
Result<std::string> start_offline_export(const OfflineExportConfig& config,
                                         const OfflineExportOptions& options = {});

// The body of `cancel_offline_export`: raises the flag and logs; never fails.
void cancel_offline_export();

bool export_cancel_requested();

// The exported frame's size: the resolution's 16:9 size shaped by the aspect
// ratio ("9:16" upright, "1:1" square at its height).
FrameSize export_frame_size(const OfflineExportConfig& config);

}  // namespace tavlet::exporter
