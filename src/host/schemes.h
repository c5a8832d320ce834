#pragma once
// The two custom schemes of the page host: the page scheme that serves the
// embedded front end ("tavlet://localhost/...") and the asset protocol that
// serves local media files inside the asset scope ("asset://localhost/<path>").
#include <QWebEngineUrlSchemeHandler>

#include "host/asset_scope.h"

namespace tavlet::host {

inline constexpr char kPageScheme[] = "tavlet";
inline constexpr char kAssetScheme[] = "asset";
inline constexpr char kPageOrigin[] = "tavlet://localhost";

// Registers both schemes; must run before the application object exists. Both
// are secure (camera and microphone need a secure context) and CORS-enabled
// (the host cannot add response headers).
void register_schemes();

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AssetSchemeHandler(const AssetScope& scope, QObject* parent) : QWebEngineUrlSchemeHandler(parent), scope_(scope) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AssetScope& scope_;
};

}  // namespace tavlet::host
