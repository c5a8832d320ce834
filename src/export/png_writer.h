#pragma once
// A minimal RGBA PNG writer for the small overlay images of an export:
// stored (uncompressed) deflate blocks, written in one piece.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::exporter {

// Appends one chunk: big-endian length, the four type bytes, the data and the
// CRC-32 of type and data. Empty data is allowed.
void write_png_chunk(std::vector<uint8_t>& buffer, std::string_view type,
                     std::span<const uint8_t> data);

// `scanlines` holds per row one filter byte 0 and width x 4 bytes R, G, B, A.
// Returns the whole file's bytes.
std::vector<uint8_t> encode_rgba_png(uint32_t width, uint32_t height,
                                     std::span<const uint8_t> scanlines);

// True when the file was written.
bool write_rgba_png(const std::string& path, uint32_t width, uint32_t height,
                    std::span<const uint8_t> scanlines);

}  // namespace tavlet::exporter
