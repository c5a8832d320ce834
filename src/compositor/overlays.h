#pragma once
// The overlays of a frame, each drawn as the preview draws it into a small
// picture of its own, in the preview's order: cursor, click effect, webcam
// tile, keystroke pill. Built once per frame before its rows are composed;
// each band of rows then lays them over its share.
#include <array>
#include <string>
#include <vector>

#include "compositor/compositor.h"
#include "compositor/paint.h"

namespace tavlet::compositor {

// What the last frames drew of the overlays that often stay the same from
// frame to frame, with what made them. For one compositor only, and one
// frame at a time.
struct OverlayCache {
  // Cursor sprites by their phase within a pixel and their scale, each drawn
  // about its own pixel (x0 and y0 near 0) and moved by whole pixels where
  // it is laid; the oldest gives way once the list is full.
  struct KeptCursor {
    std::array<double, 3> key{};  // phase x, phase y, scale
    Sprite sprite;
  };
  std::vector<KeptCursor> cursors;
  size_t next_cursor = 0;
  // The pictures drawn for one frame alone, their buffers kept for the next
  // (no memory is handed out per frame): a cursor too large to keep, the
  // click effect, the webcam tile with its picture.
  Sprite cursor_once, click, webcam;
  bool pill_valid = false;
  std::string pill_text;
  Sprite pill;
  bool webcam_valid = false;
  std::array<double, 5> webcam_key{};  // place, size, shadow place, opacity
  Sprite webcam_under;                 // the tile's shadow (and fill) before its picture
  Mask webcam_clip;
};

// The frame's overlays in drawing order; empty pictures are left out. They
// point into `cache`, which keeps the sprites that can be drawn again: they
// hold until the next call with the same cache.
std::vector<LaidSprite> frame_overlays(const Compositor& c, const FrameState& state, OverlayCache& cache);

}  // namespace tavlet::compositor
