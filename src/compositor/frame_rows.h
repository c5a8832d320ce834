#pragma once
// One frame's composition split into its parts, for the two ways of running
// it: compose_frame on a whole BGRA frame, and the yuv420p composer, which
// composes bands of rows and converts each band while it is still in cache.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/frame_layout.h"
#include "compositor/frame_sampling.h"
#include "compositor/overlays.h"
#include "compositor/paint.h"

namespace tavlet::compositor {

struct ColumnSpan {
  int64_t first = 1;
  int64_t last = 0;  // inclusive; empty when first > last
};

// Per-frame values shared read-only by every row.
struct FrameWork {
  const Compositor* c = nullptr;
  const uint8_t* still = nullptr;
  Camera camera;
  FrameLayout layout;
  CardShape card;
  size_t source_stride = 0;
  size_t out_stride = 0;
  uint32_t last_column = 0;
  ColumnSpan columns;  // output columns with a source sample
  ColumnSpan rows;     // output rows with a source row
  const ColumnWalk* walk = nullptr;  // set when the rows sample through it (AVX2)
  std::vector<LaidSprite> overlays;  // cursor, click effect, webcam tile, pill
  // The overlays' pictures of a frame composed without a cache of its own.
  OverlayCache own_overlays;
};

// The source pixels a frame reads: columns [x, x + width), rows [y, y + height).
struct SourceRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Source rows as a row reads them: `pixels` holds source rows from
// `first_row` on, each of the full source width.
struct SourceView {
  const uint8_t* pixels = nullptr;
  uint32_t first_row = 0;
};

// Everything per frame before the rows: false when the frame must be left
// alone (a size of 0, a buffer too short). `walk`, when given, is filled for
// the BGRA rows; `overlays`, when given, keeps the overlays that the next frame
// may draw again.
bool prepare_frame(const Compositor& c, const FrameState& state, size_t source_bytes, size_t out_bytes,
                   ColumnWalk* walk, FrameWork& w, OverlayCache* overlays = nullptr);

// The part of the source that output rows [first, end) read; empty when none.
SourceRect sampled_source(const FrameWork& w, uint32_t first = 0, uint32_t end = UINT32_MAX);

// Output row r into `line`: the still layer with the recording in the card.
void composite_frame_row(const FrameWork& w, uint32_t r, const SourceView& source, uint8_t* line);

// The overlays on the rows of `rows` only, held by `out`.
void draw_overlays(const FrameWork& w, std::span<uint8_t> out, RowWindow rows);

}  // namespace tavlet::compositor
