#pragma once
// Screen frames in the encoder's input format, planar 4:2:0 YUV (FFmpeg's
// "yuv420p"): the Y plane, then U, then V, rows with no gap; each chroma plane
// is ceil(width / 2) x ceil(height / 2). Converting here, with SIMD, is
// cheaper than FFmpeg's own conversion and sends the pipe 1.5 bytes a pixel
// instead of 4.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavlet::capture {

size_t yuv420p_frame_bytes(int32_t width, int32_t height);

// BGRA (rows top first, width x 4 bytes a row) to yuv420p with the BT.601
// limited-range matrix FFmpeg uses for an untagged conversion. False, with
// `yuv` untouched, when a size is not positive or a span is too short.
bool bgra_to_yuv420p(std::span<const std::byte> bgra, int32_t width, int32_t height, std::span<std::byte> yuv);

}  // namespace tavlet::capture
