/*
 * Writes a 32-bit float WAV track through a fully buffered stdio stream. The 68-byte header is
 * written once by create with zero sizes, then rewritten with the current data size by
 * refresh_header and finalize. write_samples is the one path for both samples and silence; it
 * keeps data_bytes_, which is also the write position that retract moves back to, and caps it at
 * max_data_bytes_. After finalize the stream is closed and file_ is empty, and every other method
 * checks for that first.
 */
#include "audio/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tavlet::audio {
namespace {

static_assert(std::endian::native == std::endian::little, "samples are written in host order");

// Buffer size for the stdio stream, so that many small appends reach the file as 64 KiB writes.
constexpr size_t kFileBufferBytes = 64 * 1024;

void put_u16(std::array<unsigned char, kWavHeaderBytes>& out, size_t at, uint16_t value) {
  out[at] = static_cast<unsigned char>(value);
  out[at + 1] = static_cast<unsigned char>(value >> 8);
}
void put_u32(std::array<unsigned char, kWavHeaderBytes>& out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}
void put_tag(std::array<unsigned char, kWavHeaderBytes>& out, size_t at, const char (&tag)[5]) {
  std::memcpy(out.data() + at, tag, 4);
}

// Builds the extensible header for 32-bit float samples. The RIFF size is data_bytes + 60, and the
// byte rate is rate × 4 × channels: 48 000 Hz stereo gives a block of 8 bytes and 384 000 bytes
// per second.
std::array<unsigned char, kWavHeaderBytes> make_header(uint32_t channels, uint32_t rate_hz, uint32_t data_bytes) {
  std::array<unsigned char, kWavHeaderBytes> h{};
  const uint32_t block_align = channels * 4;
  put_tag(h, 0, "RIFF");
  put_u32(h, 4, data_bytes + static_cast<uint32_t>(kWavHeaderBytes - 8));
  put_tag(h, 8, "WAVE");
  put_tag(h, 12, "fmt ");
  put_u32(h, 16, 40);
  put_u16(h, 20, 0xFFFE);  // WAVE_FORMAT_EXTENSIBLE
  put_u16(h, 22, static_cast<uint16_t>(channels));
  put_u32(h, 24, rate_hz);
  put_u32(h, 28, rate_hz * block_align);
  put_u16(h, 32, static_cast<uint16_t>(block_align));
  put_u16(h, 34, 32);
  put_u16(h, 36, 22);  // extension size
  put_u16(h, 38, 32);  // valid bits
  // One speaker bit per channel in the standard order; none beyond the 18 defined.
  put_u32(h, 40, channels >= 18 ? 0 : (1u << channels) - 1);
  // Subformat GUID of IEEE float: 00000003-0000-0010-8000-00aa00389b71.
  static constexpr unsigned char kFloatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
  std::memcpy(h.data() + 44, kFloatGuid, 16);
  put_tag(h, 60, "data");
  put_u32(h, 64, data_bytes);
  return h;
}

}  // namespace

Result<WavWriter> WavWriter::create(const std::string& path, uint32_t channels, uint32_t sample_rate_hz) {
  // Channels are capped at 16383 so that the block alignment, 4 bytes per channel, still fits its
  // 16-bit field (65532).
  if (channels == 0 || channels > 0xFFFF / 4 || sample_rate_hz == 0) {
    return fail("unsupported WAV format: {} channels at {} Hz", channels, sample_rate_hz);
  }
  WavWriter writer;
  writer.file_.reset(std::fopen(path.c_str(), "wb"));
  if (!writer.file_) return fail("cannot create \"{}\": {}", path, std::strerror(errno));
  std::setvbuf(writer.file_.get(), nullptr, _IOFBF, kFileBufferBytes);
  writer.path_ = path;
  writer.channels_ = channels;
  writer.sample_rate_hz_ = sample_rate_hz;
  const uint64_t frame_bytes = uint64_t{channels} * 4;
  // Rounding down to whole frames keeps a file that reaches the limit aligned to frames. Stereo
  // frames are 8 bytes, so 4 294 967 235 becomes 4 294 967 232.
  writer.max_data_bytes_ = kWavMaxDataBytes / frame_bytes * frame_bytes;
  const auto header = make_header(channels, sample_rate_hz, 0);
  if (std::fwrite(header.data(), 1, header.size(), writer.file_.get()) != header.size()) {
    return fail("cannot write \"{}\": {}", path, std::strerror(errno));
  }
  return writer;
}

WavWriter::~WavWriter() {
  // Only a writer that still has its file is finalised; a moved-from or already finalised writer
  // has none.
  if (file_) (void)finalize();
}

Status WavWriter::append(std::span<const float> samples) { return write_samples(samples.data(), samples.size()); }

Status WavWriter::append_silence(uint64_t count) { return write_samples(nullptr, count); }

Status WavWriter::write_samples(const float* samples, uint64_t count) {
  if (!file_) return fail("\"{}\" is already finalised", path_);
  // Room is counted in 4-byte samples. data_bytes_ never exceeds max_data_bytes_, so this
  // subtraction does not wrap.
  const uint64_t room = (max_data_bytes_ - data_bytes_) / 4;
  const uint64_t taken = std::min(count, room);
  if (samples != nullptr) {
    if (taken > 0 && std::fwrite(samples, 4, taken, file_.get()) != taken) {
      return fail("cannot write \"{}\": {}", path_, std::strerror(errno));
    }
  } else {
    // Silence is written from one shared block of 4096 zeros, in pieces of at most that many
    // samples.
    static const std::vector<float> kZeros(4096, 0.0f);
    for (uint64_t left = taken; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kZeros.size()));
      if (std::fwrite(kZeros.data(), 4, n, file_.get()) != n) {
        return fail("cannot write \"{}\": {}", path_, std::strerror(errno));
      }
      left -= n;
    }
  }
  // Counts only samples that were written. A failed fwrite returns before this line, so
  // data_bytes_ keeps its old value.
  data_bytes_ += taken * 4;
  // Samples up to the limit stay written even though the call reports a failure.
  if (taken < count) return fail("\"{}\" reached the 4 GiB WAV size limit; later audio is dropped", path_);
  return ok();
}

Status WavWriter::retract(uint64_t count) {
  if (!file_) return fail("\"{}\" is already finalised", path_);
  // Takes back at most what was written: retracting 10 samples when 6 were written returns to the
  // start of the data.
  const uint64_t bytes = std::min(count, data_bytes_ / 4) * 4;
  if (bytes == 0) return ok();
  // Moving the stream position back is all a retraction does. The next append overwrites the bytes
  // from there, and the header's size follows data_bytes_.
  if (std::fseek(file_.get(), static_cast<long>(kWavHeaderBytes + data_bytes_ - bytes), SEEK_SET) != 0) {
    return fail("cannot seek in \"{}\": {}", path_, std::strerror(errno));
  }
  data_bytes_ -= bytes;
  return ok();
}

Status WavWriter::refresh_header() {
  if (!file_) return fail("\"{}\" is already finalised", path_);
  // Data first, then the sizes: a header never claims bytes the file lacks.
  // pwrite leaves the stream's position alone.
  if (std::fflush(file_.get()) != 0) return fail("cannot write \"{}\": {}", path_, std::strerror(errno));
  // The cast to 32 bits loses nothing, because max_data_bytes_ keeps data_bytes_ below 2^32.
  const auto header = make_header(channels_, sample_rate_hz_, static_cast<uint32_t>(data_bytes_));
  if (::pwrite(::fileno(file_.get()), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
    return fail("cannot write \"{}\": {}", path_, std::strerror(errno));
  }
  return ok();
}

Status WavWriter::finalize() {
  if (!file_) return ok();
  std::FILE* file = file_.get();
  const auto header = make_header(channels_, sample_rate_hz_, static_cast<uint32_t>(data_bytes_));
  // The buffered samples are flushed before the header is rewritten through the stream at offset
  // 0.
  bool good = std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // errno is saved before fclose, which may overwrite it, so the message names the first failure.
  const int error = errno;
  // release() hands the stream to fclose and leaves file_ empty, so a second finalize or the
  // destructor does nothing. fclose runs even when the header write failed.
  good = std::fclose(file_.release()) == 0 && good;
  if (!good) return fail("cannot finalise \"{}\": {}", path_, std::strerror(error));
  return ok();
}

}  // namespace tavlet::audio
