/*
 * Opens a WAV track for reading in pieces and can rewrite a damaged header's sizes in place. Both
 * open and repair_wav_sizes_in_place read at most the first 64 KiB, pass them to parse_header to
 * find the format and the data chunk, and compare the declared RIFF and data sizes with the file's
 * length through sizes_wrong. open keeps the reader and the data chunk's offset, so read can later
 * fetch any run of frames by position. read reuses one buffer across calls, scales 16-bit samples
 * to floats and copies float samples unchanged.
 */
#include "audio/wav_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

namespace tavlet::audio {
namespace {

// Format tags of the fmt chunk. An extensible chunk carries the real tag in its subformat, which
// parse_header reads from offset 24.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The header's chunks are looked for in the file's first bytes; our tracks
// need 68, other writers put a few list chunks first.
constexpr size_t kHeaderWindow = 64 * 1024;

// Little-endian reads from unaligned bytes that do not depend on host order: the bytes 0x34 0x12
// give 0x1234.
uint16_t get_u16(const char* b) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8);
}
uint32_t get_u32(const char* b) { return uint32_t{get_u16(b)} | uint32_t{get_u16(b + 2)} << 16; }

struct HeaderLayout {
  uint16_t tag = 0;
  uint32_t channels = 0;
  uint32_t rate_hz = 0;
  uint16_t bits = 0;
  uint64_t data_offset = 0;    // first byte of the samples
  uint32_t declared_data = 0;  // the data chunk's own size field
  uint64_t data_size_at = 0;   // where that field stands
  bool found = false;
};

// Walks the chunks after the 12-byte RIFF/WAVE preamble until it reaches the data chunk, and
// requires fmt to come before it. Only the data chunk's 8-byte header has to lie inside `head`;
// its body may run past the window and past the file.
Result<HeaderLayout> parse_header(const std::vector<char>& head, uint64_t file_size, const std::string& name) {
  if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
    return fail("\"{}\" is not a WAV file", name);
  }
  HeaderLayout layout;
  bool have_format = false;
  uint64_t at = 12;
  // Each chunk header is 8 bytes, a tag and then a size. If the window ends in the middle of a
  // header, the walk stops and reports no data chunk.
  while (at + 8 <= head.size()) {
    const char* chunk = head.data() + at;
    const uint32_t size = get_u32(chunk + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The plain fmt body is 16 bytes, and the bits per sample sit at offset 14, after the block
      // alignment at 12.
      if (size < 16 || body + size > head.size()) return fail("\"{}\": truncated format chunk", name);
      const char* f = head.data() + body;
      layout.tag = get_u16(f);
      layout.channels = get_u16(f + 2);
      layout.rate_hz = get_u32(f + 4);
      layout.bits = get_u16(f + 14);
      if (layout.tag == kFormatExtensible) {
        if (size < 40) return fail("\"{}\": WAV extensible format chunk is too short", name);
        // Offset 24 is the start of the subformat GUID, whose first two bytes hold the real format
        // tag.
        layout.tag = get_u16(f + 24);
      }
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return fail("\"{}\": data chunk before the format chunk", name);
      layout.data_offset = body;
      layout.declared_data = size;
      layout.data_size_at = at + 4;
      layout.found = true;
      break;
    }
    // Chunk bodies are padded to even length: a 17-byte chunk at offset 100 puts the next chunk at
    // 100 + 8 + 18 = 126.
    at = body + size + (size & 1);
  }
  // A data offset past the end of the file counts as no data chunk. This also keeps the later
  // file_size - data_offset subtractions from wrapping.
  if (!layout.found || layout.data_offset > file_size) return fail("\"{}\": no data chunk", name);
  if (layout.channels == 0 || layout.rate_hz == 0) return fail("\"{}\": WAV file has no channels or no sample rate", name);
  const bool pcm16 = layout.tag == kFormatPcm && layout.bits == 16;
  const bool float32 = layout.tag == kFormatFloat && layout.bits == 32;
  if (!pcm16 && !float32) {
    return fail("\"{}\": unsupported WAV sample format (tag {}, {} bits)", name, layout.tag, layout.bits);
  }
  return layout;
}

// Sizes that cannot be right: zero, or more than the file holds. A data chunk
// shorter than the rest of the file is fine (chunks may follow it).
bool sizes_wrong(const std::vector<char>& head, const HeaderLayout& layout, uint64_t file_size) {
  // The RIFF size counts everything after its own 8-byte header, so a 1000-byte file may declare
  // at most 992. parse_header has made sure the file holds at least 12 bytes and that data_offset
  // <= file_size, so neither subtraction wraps.
  const uint64_t riff = get_u32(head.data() + 4);
  const uint64_t available = file_size - layout.data_offset;
  return riff == 0 || riff > file_size - 8 || layout.declared_data == 0 || layout.declared_data > available;
}

std::vector<char> read_head(const platform::RegularFileReader& file) {
  // Reads at most 64 KiB. A failed read gives an empty head, which parse_header then refuses as
  // not a WAV file.
  std::vector<char> head(static_cast<size_t>(std::min<uint64_t>(file.size(), kHeaderWindow)));
  const auto got = file.read_at(0, head.data(), head.size());
  head.resize(got ? *got : 0);
  return head;
}

}  // namespace

Result<WavStream> WavStream::open(const std::filesystem::path& path) {
  // read copies float samples straight from the file's bytes, so the host must be little-endian
  // like the file.
  static_assert(std::endian::native == std::endian::little);
  auto file = platform::RegularFileReader::open(path);
  if (!file) return fail("cannot open \"{}\": {}", path.string(), file.error());
  const uint64_t file_size = file->size();
  const std::vector<char> head = read_head(*file);
  auto layout = parse_header(head, file_size, path.string());
  if (!layout) return std::unexpected(std::move(layout.error()));

  WavStream stream(std::move(*file));
  stream.channels_ = layout->channels;
  stream.sample_rate_hz_ = layout->rate_hz;
  stream.bits_ = layout->bits;
  stream.data_offset_ = layout->data_offset;
  // This guard covers data_offset == file_size, a data chunk with no bytes at all.
  const uint64_t available = file_size > layout->data_offset ? file_size - layout->data_offset : 0;
  const uint64_t declared = layout->declared_data;
  // A declared size of 0, or one beyond the file, falls back to what the file holds. For example,
  // 0 with 10 000 bytes after the data header gives 10 000.
  const uint64_t data_bytes = declared == 0 || declared > available ? available : declared;
  const uint64_t frame_bytes = uint64_t{layout->channels} * (layout->bits / 8);
  // Only whole frames are counted: 10 001 bytes of stereo 16-bit audio (4-byte frames) give 2 500
  // frames, and the last byte is ignored. frame_bytes is never 0, because parse_header admits only
  // 16 or 32 bits and at least one channel.
  stream.frame_count_ = data_bytes / frame_bytes;
  stream.header_sizes_wrong_ = sizes_wrong(head, *layout, file_size);
  return stream;
}

uint64_t WavStream::read(uint64_t first, uint64_t count, std::vector<float>& out) const {
  out.clear();
  if (first >= frame_count_) return 0;
  count = std::min(count, frame_count_ - first);
  const uint64_t sample_bytes = bits_ / 8;
  const uint64_t frame_bytes = channels_ * sample_bytes;
  bytes_.resize(static_cast<size_t>(count * frame_bytes));
  const auto got = file_.read_at(data_offset_ + first * frame_bytes, bytes_.data(), bytes_.size());
  if (!got) return 0;
  // A short read keeps only its whole frames, so `out` never holds part of a frame.
  const uint64_t frames = *got / frame_bytes;
  out.resize(static_cast<size_t>(frames * channels_));
  if (bits_ == 16) {
    // Each value is read as signed and divided by 32768, so -32768 becomes -1.0 and 32767 becomes
    // just under 1.0.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(get_u16(bytes_.data() + 2 * i)) / 32768.0f;
  } else {
    std::memcpy(out.data(), bytes_.data(), out.size() * sizeof(float));
  }
  return frames;
}

bool repair_wav_sizes_in_place(const std::filesystem::path& path) {
  auto file = platform::RegularFileReader::open(path);
  if (!file) return false;
  const uint64_t file_size = file->size();
  const std::vector<char> head = read_head(*file);
  const auto layout = parse_header(head, file_size, path.string());
  // A data chunk that would not end at the end of the file (more than the
  // 32-bit size field holds) is left as it is.
  if (!layout || file_size - layout->data_offset > UINT32_MAX) return false;
  // Only a header that sizes_wrong rejects is rewritten. A consistent header leaves the file
  // untouched and the function returns false.
  if (!sizes_wrong(head, *layout, file_size)) return false;
  // Both sizes are set to reach the end of the file, so everything after the data chunk's header
  // counts as samples.
  const auto riff_size = static_cast<uint32_t>(file_size - 8);
  const auto data_size = static_cast<uint32_t>(file_size - layout->data_offset);
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) return false;
  out.seekp(4);
  // Written in host byte order, which the static_assert in open holds to be little-endian.
  out.write(reinterpret_cast<const char*>(&riff_size), 4);
  out.seekp(static_cast<std::streamoff>(layout->data_size_at));
  out.write(reinterpret_cast<const char*>(&data_size), 4);
  return static_cast<bool>(out);
}

}  // namespace tavlet::audio
