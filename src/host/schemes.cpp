#include "host/schemes.h"

#include <QBuffer>
#include <QFile>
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
  auto* file = new QFile(to_qstring(*admitted));
  if (!file->open(QIODevice::ReadOnly)) {
    delete file;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // A seekable file lets media elements seek through range requests.
  const std::string_view type = content_type_for(*admitted);
  reply_with(job, to_qbytes(type), file);
}

}  // namespace tavlet::host
