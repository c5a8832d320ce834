#pragma once
// Frames as they cross the export's pipes: planar YUV 4:2:0, the encoder's
// own format (FFmpeg's "yuv420p": the Y plane, then U, then V, each row packed
// without padding; chroma planes of ceil(width / 2) x ceil(height / 2)).
// Passing these instead of BGRA keeps both FFmpeg processes free of colour
// conversion; the program converts with SIMD rows on the oneTBB pool. The
// matrix is BT.601 with limited range, the one FFmpeg uses for these untagged
// streams, so a frame converted here matches FFmpeg's own conversion.
#include <cstddef>
#include <cstdint>
#include <span>

#include "compositor/frame_size.h"

namespace tavlet::compositor {

// Bytes of one yuv420p frame of `size`.
size_t yuv420_frame_bytes(FrameSize size);

// `yuv` holds yuv420_frame_bytes(size) bytes; `bgra` receives width x height x 4.
// Writes nothing when a buffer is too short.
void yuv420_to_bgra(std::span<const uint8_t> yuv, FrameSize size, std::span<uint8_t> bgra);

// The reverse: each chroma sample is the mean of its 2 x 2 pixels.
void bgra_to_yuv420(std::span<const uint8_t> bgra, FrameSize size, std::span<uint8_t> yuv);

// Parts of a frame, on the calling thread, for callers that have checked the
// buffer sizes above. Each pixel comes out exactly as the whole frame's
// conversion makes it. BGRA rows have the frame's full width.
//
// Columns [x, x + width) of rows [y, y + height) into `bgra_rows`, which
// holds rows from y on; x and y are even.
void yuv420_rows_to_bgra(const uint8_t* yuv, FrameSize size, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t height, uint8_t* bgra_rows);
// Rows [first, first + rows) held by `bgra_rows` into the frame's planes;
// first is even.
void bgra_rows_to_yuv420(const uint8_t* bgra_rows, FrameSize size, uint32_t first, uint32_t rows, uint8_t* yuv);

}  // namespace tavlet::compositor
