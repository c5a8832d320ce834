/*
 * Reads a whole WAV file into memory as float samples. read_wav walks the RIFF chunks after the
 * 12-byte header, takes the format from the "fmt " chunk through parse_format, and converts the
 * first data chunk. 16-bit PCM is scaled by 1/32768 and 32-bit float is copied as it is. A data
 * chunk before any format chunk is an error, and chunks after the data chunk are never read.
 */
#include "audio/wav_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/regular_file.h"

namespace tavlet::audio {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Little-endian reads with no bounds check, so callers must keep every byte read inside the
// string.
uint16_t get_u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t get_u32(const std::string& b, size_t at) {
  return uint32_t{get_u16(b, at)} | uint32_t{get_u16(b, at + 2)} << 16;
}

struct Format {
  uint16_t tag = 0;  // kFormatPcm or kFormatFloat after resolving the extensible subformat
  uint32_t channels = 0;
  uint32_t rate_hz = 0;
  uint16_t bits = 0;
};

Result<Format> parse_format(const std::string& b, size_t at, uint32_t size) {
  if (size < 16) return fail("WAV format chunk is too short");
  // Tag, channels, rate and bits come from offsets 0, 2, 4 and 14; block align and byte rate are
  // not checked.
  Format f{get_u16(b, at), get_u16(b, at + 2), get_u32(b, at + 4), get_u16(b, at + 14)};
  if (f.tag == kFormatExtensible) {
    if (size < 40) return fail("WAV extensible format chunk is too short");
    f.tag = get_u16(b, at + 24);  // first two bytes of the subformat GUID
  }
  if (f.channels == 0 || f.rate_hz == 0) return fail("WAV file has no channels or no sample rate");
  const bool pcm16 = f.tag == kFormatPcm && f.bits == 16;
  const bool float32 = f.tag == kFormatFloat && f.bits == 32;
  if (!pcm16 && !float32) return fail("unsupported WAV sample format (tag {}, {} bits)", f.tag, f.bits);
  return f;
}

}  // namespace

Result<WavData> read_wav(const std::string& path) {
  // The float copy below takes the file's little-endian bytes as native floats.
  static_assert(std::endian::native == std::endian::little);
  // A FIFO or a device named as a track would block or never end.
  auto read = platform::read_regular_file(path, platform::kWavMaxBytes);
  if (!read) return fail("cannot open \"{}\": {}", path, read.error());
  const std::string& bytes = *read;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return fail("\"{}\" is not a WAV file", path);
  }
  std::optional<Format> format;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = get_u32(bytes, at + 4);
    const size_t body = at + 8;
    const size_t available = bytes.size() - body;
    if (id == "fmt ") {
      // This check keeps parse_format's reads, up to offset 26 of an extensible chunk, inside the
      // buffer.
      if (size > available) return fail("\"{}\": truncated format chunk", path);
      auto parsed = parse_format(bytes, body, size);
      if (!parsed) return fail("\"{}\": {}", path, parsed.error());
      format = *parsed;
    } else if (id == "data") {
      if (!format) return fail("\"{}\": data chunk before the format chunk", path);
      WavData out{format->channels, format->rate_hz, format->bits, {}};
      // A declared size past the file's end is cut to what is there: size 1000 with 600 bytes left
      // gives 300 16-bit samples.
      const size_t data_bytes = std::min<size_t>(size, available);
      if (format->bits == 16) {
        // An odd trailing byte is dropped.
        out.samples.resize(data_bytes / 2);
        for (size_t i = 0; i < out.samples.size(); ++i) {
          out.samples[i] = static_cast<int16_t>(get_u16(bytes, body + 2 * i)) / 32768.0f;
        }
      } else {
        out.samples.resize(data_bytes / 4);
        std::memcpy(out.samples.data(), bytes.data() + body, out.samples.size() * 4);
      }
      return out;
    }
    // A size that jumps past the end stops the loop and gives the "no data chunk" failure.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return fail("\"{}\": no data chunk", path);
}

}  // namespace tavlet::audio
