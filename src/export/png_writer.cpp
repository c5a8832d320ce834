/*
 * Builds RGBA PNG files by hand, using zlib only for the CRC-32 and Adler-32 checksums.
 * encode_rgba_png lays down the signature, the header, a single data chunk of stored deflate
 * blocks and the end chunk, all through write_png_chunk, and write_rgba_png saves the result to
 * disk.
 */
#include "export/png_writer.h"

#include <algorithm>
#include <fstream>

#include <zlib.h>

namespace tavlet::exporter {
namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

void write_png_chunk(std::vector<uint8_t>& buffer, std::string_view type,
                     std::span<const uint8_t> data) {
  put_be32(buffer, static_cast<uint32_t>(data.size()));
  const size_t type_at = buffer.size();
  // The type text must hold at least four characters, since exactly four are copied.
  buffer.insert(buffer.end(), type.begin(), type.begin() + 4);
  buffer.insert(buffer.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, so it starts at type_at.
  const uLong crc = crc32_z(0L, buffer.data() + type_at, 4 + data.size());
  put_be32(buffer, static_cast<uint32_t>(crc));
}

std::vector<uint8_t> encode_rgba_png(uint32_t width, uint32_t height,
                                     std::span<const uint8_t> scanlines) {
  std::vector<uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

  std::vector<uint8_t> ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  write_png_chunk(file, "IHDR", ihdr);

  // zlib stream of stored blocks: no compression is worth its time for these.
  std::vector<uint8_t> idat = {0x08, 0x1D};
  size_t pos = 0;
  // Stored blocks hold at most 65535 bytes each, so 300x300 pixels (300 × 1201 = 360300 bytes)
  // become five full blocks and one of 32625. Empty scanlines still go through the loop once and
  // emit a single empty final block.
  do {
    const size_t n = std::min<size_t>(65535, scanlines.size() - pos);
    const bool last = pos + n == scanlines.size();
    // The first byte marks the final block; the length follows little-endian, then its ones'
    // complement.
    idat.push_back(last ? 1 : 0);
    idat.push_back(static_cast<uint8_t>(n));
    idat.push_back(static_cast<uint8_t>(n >> 8));
    idat.push_back(static_cast<uint8_t>(~n));
    idat.push_back(static_cast<uint8_t>(~n >> 8));
    idat.insert(idat.end(), scanlines.begin() + pos, scanlines.begin() + pos + n);
    pos += n;
  } while (pos < scanlines.size());
  // The Adler-32 covers the uncompressed bytes and is written big-endian.
  put_be32(idat, static_cast<uint32_t>(adler32_z(1L, scanlines.data(), scanlines.size())));
  write_png_chunk(file, "IDAT", idat);
  write_png_chunk(file, "IEND", {});
  return file;
}

bool write_rgba_png(const std::string& path, uint32_t width, uint32_t height,
                    std::span<const uint8_t> scanlines) {
  const auto bytes = encode_rgba_png(width, height, scanlines);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checking the stream after close also catches a failed final flush, not only a failed open.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace tavlet::exporter
