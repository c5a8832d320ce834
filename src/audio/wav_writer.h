#pragma once
// Writer of the recorder's track files: RIFF/WAVE, 32-bit IEEE float,
// interleaved, little-endian, extensible format chunk. The 68-byte header is
// written at creation with zero sizes and patched by finalize(), so a track that
// never received a sample is exactly 68 bytes (the finalisation takes anything
// of 100 bytes or less as "no track").
//
// One thread at a time (the recorder guards each writer with its own mutex).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"

namespace tavlet::audio {

inline constexpr uint64_t kWavHeaderBytes = 68;
// RIFF sizes are 32-bit: the data chunk may hold at most this many bytes.
inline constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8);

class WavWriter {
 public:
  // Creates (or replaces) `path` and writes the header.
  static Result<WavWriter> create(const std::string& path, uint32_t channels, uint32_t sample_rate_hz);

  WavWriter(WavWriter&&) noexcept = default;
  WavWriter& operator=(WavWriter&&) noexcept = default;
  ~WavWriter();  // finalises if finalize() was not called; errors are dropped

  // Appends interleaved samples / `count` samples of 0.0. Samples that would
  // push the file past the 4 GiB RIFF limit are refused with an error (the
  // file stays valid up to the limit).
  Status append(std::span<const float> samples);
  Status append_silence(uint64_t count);

  // Takes back the last `count` samples (at most those written) so that the
  // next append overwrites them.
  Status retract(uint64_t count);

  // Writes the buffered samples to the file and the header's sizes to match
  // them; the file stays open for appending.
  Status refresh_header();

  // Patches the RIFF and data sizes and closes the file. Idempotent.
  Status finalize();

  uint64_t samples_written() const { return data_bytes_ / 4; }
  uint32_t channels() const { return channels_; }
  uint32_t sample_rate_hz() const { return sample_rate_hz_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  WavWriter() = default;
  Status write_samples(const float* samples, uint64_t count);  // nullptr: zeros

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string path_;
  uint32_t channels_ = 0;
  uint32_t sample_rate_hz_ = 0;
  uint64_t data_bytes_ = 0;
  uint64_t max_data_bytes_ = 0;  // kWavMaxDataBytes rounded down to whole frames
};

}  // namespace tavlet::audio
