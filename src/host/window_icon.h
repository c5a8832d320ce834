#pragma once
// The window icon, drawn in code: the product logo (a red video camera holding
// a recording dot and a mouse pointer) on a near-white square, 32 x 32 RGBA.
#include <QImage>

namespace tavlet::host {

QImage draw_window_icon();

}  // namespace tavlet::host
