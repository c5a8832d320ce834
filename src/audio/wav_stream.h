#pragma once
// A WAV track read in pieces: its format from the header, its frames from any
// position, without holding the file in memory (an hour of a stereo 48 kHz
// float track is 1.4 GB). 16-bit integer and 32-bit float PCM, plain or
// extensible format chunk, as read_wav accepts them. A data chunk whose size
// is 0 (a header never patched) or larger than the file reaches to the end of
// the file, so a track a recording still writes reads up to what is there.
// One thread at a time; each thread opens its own stream.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.h"
#include "platform/regular_file.h"

namespace tavlet::audio {

class WavStream {
 public:
  // Errors name the file: not a regular file, not a WAV file, an unsupported
  // sample format, no data chunk.
  static Result<WavStream> open(const std::filesystem::path& path);

  uint32_t channels() const { return channels_; }
  uint32_t sample_rate_hz() const { return sample_rate_hz_; }
  uint16_t bits_per_sample() const { return bits_; }
  uint64_t frame_count() const { return frame_count_; }
  // The header's RIFF or data size disagrees with the file (an interrupted
  // write); the frames are read all the same.
  bool header_sizes_wrong() const { return header_sizes_wrong_; }

  // Up to `count` frames from frame `first`, interleaved, as floats (16-bit
  // values scaled by 1/32768), into `out` (resized to what was read). Returns
  // the frames read: fewer at the end of the track, 0 past it or on a read error.
  uint64_t read(uint64_t first, uint64_t count, std::vector<float>& out) const;

 private:
  WavStream(platform::RegularFileReader file) : file_(std::move(file)) {}

  platform::RegularFileReader file_;
  uint32_t channels_ = 0;
  uint32_t sample_rate_hz_ = 0;
  uint16_t bits_ = 0;
  uint64_t data_offset_ = 0;
  uint64_t frame_count_ = 0;
  bool header_sizes_wrong_ = false;
  mutable std::vector<char> bytes_;  // read buffer, kept between reads
};

// Writes the RIFF size and the data chunk size of a WAV file to match its
// length, when its header names them wrongly. False when nothing was changed.
bool repair_wav_sizes_in_place(const std::filesystem::path& path);

}  // namespace tavlet::audio
