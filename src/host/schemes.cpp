#include "host/schemes.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "base/log.h"
#include "host/asset_range.h"
#include "host/page_assets.h"
#include "host/qt_text.h"
#include "platform/regular_file.h"
#include "tracking/tracking_packed.h"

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

// The file as it was when the request came: its size then, and a reading
// end (one past the range's last byte). The web engine seeks to a range's
// first byte itself and then reads whole pieces (64 KiB) until it holds the
// range's length, so without the end the body ran past the range; and it
// takes size() for the file's length, so that is the length it had when it
// was measured, whatever the file does after. Growth is not read; a file cut
// short while the reply runs ends the reply with an error rather than
// leaving the engine waiting for bytes that will not come. Opened
// unbuffered, so that pos() is where the next read starts.
class RangeFile : public QFile {
 public:
  RangeFile(const QString& path) : QFile(path) {}

  // Set once, after opening and before the reply.
  void limit(qint64 size, qint64 end) {
    size_ = size;
    end_ = end;
  }
  qint64 size() const override { return size_; }
  bool atEnd() const override { return pos() >= end_; }
  bool seek(qint64 offset) override { return offset >= 0 && offset <= size_ && QFile::seek(offset); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    max = std::clamp<qint64>(end_ - pos(), 0, max);
    if (max == 0) return 0;
    const qint64 got = QFile::readData(data, max);
    if (got == 0) {
      kLog.error("asset protocol: '{}' became shorter while it was served", to_std(fileName()));
      return -1;
    }
    return got;
  }

 private:
  qint64 size_ = 0;
  qint64 end_ = 0;
};

std::optional<std::string> range_header(const QMap<QByteArray, QByteArray>& headers) {
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
    if (it.key().compare("range", Qt::CaseInsensitive) == 0) return it.value().toStdString();
  }
  return std::nullopt;
}

// The device is owned by the job: it goes when the request ends.
void reply_with(QWebEngineUrlRequestJob* job, const QByteArray& content_type, QIODevice* device) {
  QObject::connect(job, &QObject::destroyed, device, &QObject::deleteLater);
  job->reply(content_type, device);
}

// Bytes served as they are held, without a copy on the window thread.
class HeldBytes : public QBuffer {
 public:
  explicit HeldBytes(std::string bytes) : bytes_(std::move(bytes)) {
    setData(QByteArray::fromRawData(bytes_.data(), static_cast<qsizetype>(bytes_.size())));
  }

 private:
  std::string bytes_;
};

// A tracking file's events in the page's packed columns, read on a pool
// thread by the one reader of tracking files (eight hours of events are 370 MB
// of text): an eighth of the bytes cross to the page, and the page parses
// none of them. A file the reader refuses is answered with its reason, so
// that the page can tell a refusal from a request that failed.
void reply_with_packed_events(QWebEngineUrlRequestJob* job, std::string path) {
  QThreadPool::globalInstance()->start([job = QPointer<QWebEngineUrlRequestJob>(job), path = std::move(path)] {
    const auto started = std::chrono::steady_clock::now();
    auto bytes = std::make_shared<std::string>();
    try {
      auto packed = tracking::read_tracking_file(path);
      *bytes = packed ? tracking::packed_tracking_bytes(*packed) : tracking::refused_tracking_bytes(packed.error());
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      kLog.info("asset protocol: events of '{}' {} in {} ms", path, packed ? "packed" : "refused: " + packed.error(),
                ms.count());
    } catch (const std::exception& error) {
      // Out of memory, most likely.
      kLog.error("asset protocol: events of '{}' not read: {}", path, error.what());
      *bytes = tracking::refused_tracking_bytes(error.what());
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // The job lives on the window thread, and may be gone (the page went away).
    QMetaObject::invokeMethod(app, [job, bytes] {
      if (!job) return;
      auto* buffer = new HeldBytes(std::move(*bytes));
      buffer->open(QIODevice::ReadOnly);
      reply_with(job, "application/octet-stream", buffer);
    }, Qt::QueuedConnection);
  });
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
  if (QUrlQuery(job->requestUrl()).queryItemValue(QStringLiteral("events")) == QLatin1String("packed")) {
    reply_with_packed_events(job, *admitted);
    return;
  }
  auto* file = new RangeFile(to_qstring(*admitted));
  if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    delete file;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Measured on the opened file: a name swapped or a file cut since the
  // check above does not matter.
  const qint64 size = file->QFile::size();
  const auto header = range_header(job->requestHeaders());
  const AssetReplyPlan plan =
      plan_asset_reply(header ? std::optional<std::string_view>(*header) : std::nullopt, static_cast<uint64_t>(size));
  if (plan.kind != AssetReplyPlan::Kind::kWhole && plan.kind != AssetReplyPlan::Kind::kSpan) {
    // The engine has no way here to answer 416; failing the request is what
    // its own file reader does with a range the file cannot satisfy.
    kLog.info("asset protocol: range '{}' not satisfiable for {} bytes: {}", header.value_or(""), size,
              to_std(encoded_path));
    delete file;
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  file->limit(size, static_cast<qint64>(plan.end));
  // The engine seeks to a range's first byte, but not for a suffix range
  // ("the last n bytes"), whose first byte it never works out: start there.
  file->QFile::seek(static_cast<qint64>(plan.first));
  // A seekable file lets media elements seek through range requests.
  const std::string_view type = content_type_for(*admitted);
  reply_with(job, to_qbytes(type), file);
}

}  // namespace tavlet::host
