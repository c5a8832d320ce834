#pragma once
// The one place where Qt strings meet the standard strings of the rest of the
// program (always UTF-8).
#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace tavlet::host {

QString to_qstring(std::string_view text);
std::string to_std(const QString& text);
std::string to_std(const QByteArray& bytes);
QByteArray to_qbytes(std::string_view bytes);

}  // namespace tavlet::host
