/*
 * Converts between Qt strings and UTF-8 standard strings, passing explicit lengths so embedded NUL
 * bytes survive.
 */
#include "host/qt_text.h"

namespace tavlet::host {

QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_std(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// Bytes are copied unchanged, with no encoding conversion.
std::string to_std(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray to_qbytes(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tavlet::host
