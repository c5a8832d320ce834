#include "host/schemes.h"

#include <algorithm>
#include <charconv>

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "base/log.h"
#include "host/page_assets.h"
#include "host/qt_text.h"
#include "platform/regular_file.h"

namespace tavlet::host {
namespace {

const Logger kLog{"Tavlet"};

void register_one(const char* name) {
  QWebEngineUrlScheme scheme(name);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// A file that ends, for reading, after the last byte a request's range asks
// for. The web engine seeks to a range's first byte itself, but then reads
// whole pieces (64 KiB) until it holds at least the range's length, so the
// body ran past the range (up to a piece more than its Content-Range said).
// Opened unbuffered, so that pos() is where the next read starts.
class RangeFile : public QFile {
 public:
  RangeFile(const QString& path, qint64 end) : QFile(path), end_(end) {}

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (end_ >= 0) max = std::clamp<qint64>(end_ - pos(), 0, max);
    return max == 0 ? 0 : QFile::readData(data, max);
  }

 private:
  qint64 end_;  // one past the range's last byte; -1: to the end of the file
};

// One past the last byte of a "Range: bytes=<first>-<last>" header; -1 for no
// header or any other form (open end, suffix, several ranges), which the
// engine serves to the end of the file.
qint64 range_end(const QMap<QByteArray, QByteArray>& headers) {
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
    if (it.key().compare("range", Qt::CaseInsensitive) != 0) continue;
    const QByteArray value = it.value().trimmed();
    if (!value.startsWith("bytes=")) return -1;
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash <= 0 || dash == spec.size() - 1) return -1;
    qint64 first = 0;
    qint64 last = 0;
    const char* begin = spec.constData();
    const char* end = begin + spec.size();
    auto parsed = std::from_chars(begin, begin + dash, first);
    if (parsed.ec != std::errc{} || parsed.ptr != begin + dash) return -1;
    parsed = std::from_chars(begin + dash + 1, end, last);
    if (parsed.ec != std::errc{} || parsed.ptr != end || last < first || last == INT64_MAX) return -1;
    return last + 1;
  }
  return -1;
}

// The device is owned by the job: it goes when the request ends.
void reply_with(QWebEngineUrlRequestJob* job, const QByteArray& content_type, QIODevice* device) {
  QObject::connect(job, &QObject::destroyed, device, &QObject::deleteLater);
  job->reply(content_type, device);
}

}  // namespace

void register_schemes() {
  register_one(kPageScheme);
  register_one(kAssetScheme);
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QByteArray path = job->requestUrl().path(QUrl::FullyEncoded).toUtf8();
  auto page = serve_page(embedded_asset_table(), to_std(path));
  if (!page) {
    kLog.error("page request {} failed: {}", to_std(path), page.error());
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  auto* buffer = new QBuffer;
  buffer->setData(to_qbytes(page->bytes));
  buffer->open(QIODevice::ReadOnly);
  reply_with(job, to_qbytes(page->content_type), buffer);
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QString encoded_path = job->requestUrl().path(QUrl::FullyEncoded);
  // Only the program's own pages read files: not a web page or a data: or
  // sandboxed frame inside a view, and not a view sent to an asset address.
  const QUrl initiator = job->initiator();
  if (initiator.scheme() != QLatin1String(kPageScheme) || initiator.host() != QLatin1String("localhost")) {
    kLog.error("asset protocol: request from {} refused: {}", to_std(initiator.toString()), to_std(encoded_path));
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto admitted = scope_.admit_request_path(to_std(encoded_path));
  if (!admitted) {
    kLog.error("{}", admitted.error());
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // A FIFO or a device inside the scope would block the window thread.
  if (auto regular = platform::regular_file_size(*admitted, UINT64_MAX); !regular) {
    kLog.error("asset protocol: {}", regular.error());
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* file = new RangeFile(to_qstring(*admitted), range_end(job->requestHeaders()));
  if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    delete file;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // A seekable file lets media elements seek through range requests.
  const std::string_view type = content_type_for(*admitted);
  reply_with(job, to_qbytes(type), file);
}

}  // namespace tavlet::host
