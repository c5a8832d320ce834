#pragma once
// The audio part of the export encoder's filter graph: 48 kHz stereo tracks,
// the voice enhancement on the microphone, the mix, the cuts and a limiter.
#include <string>
#include <vector>

#include "export/export_records.h"

namespace tavlet::exporter {

struct AudioInputs {
  std::vector<std::string> tracks;  // 0 to 2 audio files, in input order
  bool first_is_mic = false;        // the first is the microphone or the user's extra file
};

// Derived numbers, printed as whole numbers ("20", "-4", "-0").
std::string noise_reduction_db_text(const OfflineExportConfig& config);
std::string gain_db_text(const OfflineExportConfig& config);
std::string enhancement_chain(const OfflineExportConfig& config);
// Empty, or ",asetnsamples=...,aselect='not(...)',asetpts=N/SR/TB".
std::string audio_cut_filter(const OfflineExportConfig& config);

// Empty when there is no track; otherwise ends with "[a]". `first_input` is
// the encoder input index of the first track.
std::string build_audio_graph(const OfflineExportConfig& config, const AudioInputs& audio,
                              int first_input);

}  // namespace tavlet::exporter
