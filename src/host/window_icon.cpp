#include "host/window_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace tavlet::host {

QImage draw_window_icon() {
  QImage image(32, 32, QImage::Format_RGBA8888);
  image.fill(QColor(0xfe, 0xfe, 0xfe));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor red(0xe6, 0x2b, 0x3a);

  // Camera body and lens.
  painter.setPen(QPen(red, 2.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(3, 9, 19, 15), 3, 3);
  QPainterPath lens;
  lens.moveTo(22, 14);
  lens.lineTo(29, 10);
  lens.lineTo(29, 23);
  lens.lineTo(22, 19);
  painter.drawPath(lens);

  // Recording dot.
  painter.setPen(Qt::NoPen);
  painter.setBrush(red);
  painter.drawEllipse(QPointF(9, 16.5), 3.0, 3.0);

  // Mouse pointer.
  QPainterPath pointer;
  pointer.moveTo(14, 13);
  pointer.lineTo(14, 22);
  pointer.lineTo(16.3, 19.8);
  pointer.lineTo(18, 23.2);
  pointer.lineTo(19.4, 22.5);
  pointer.lineTo(17.8, 19.2);
  pointer.lineTo(20.8, 19);
  pointer.closeSubpath();
  painter.setBrush(QColor(0x22, 0x22, 0x22));
  painter.drawPath(pointer);
  return image;
}

}  // namespace tavlet::host
