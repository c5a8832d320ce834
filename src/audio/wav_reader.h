#pragma once
// Reader of WAV files: 16-bit integer PCM and 32-bit float PCM, plain or
// extensible format chunk. Samples come back as interleaved floats (16-bit
// values scaled by 1/32768). Unknown chunks are skipped; a data chunk that
// claims more bytes than the file holds is read to the end of the file.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::audio {

struct WavData {
  uint32_t channels = 0;
  uint32_t sample_rate_hz = 0;
  uint16_t bits_per_sample = 0;  // 16 or 32, as stored in the file
  std::vector<float> samples;    // interleaved

  uint64_t frame_count() const { return channels == 0 ? 0 : samples.size() / channels; }
};

Result<WavData> read_wav(const std::string& path);

}  // namespace tavlet::audio
