// The baseline of the start-up bench: a bare Qt WebEngine window started the
// way the program starts its editor (the same toolkit set-up, a page from a
// scheme of its own), showing a trivial page named index.html, so the bench's
// probe reads its paint timing exactly as it reads the editor's.
#include <filesystem>

#include <QApplication>
#include <QBuffer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

constexpr char kScheme[] = "bare";

const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare window</title></head>"
    "<body style=\"margin:0;background:#0f172a;color:#e2e8f0;font:14px sans-serif\">"
    "<p style=\"padding:24px\">Bare window</p></body></html>";

class PageHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    auto* body = new QBuffer(job);
    body->setData(QByteArray(kPage));
    body->open(QIODevice::ReadOnly);
    job->reply("text/html", body);
  }
};

// The program's own choice: no render node, no GPU process.
void use_software_rendering_without_render_node() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return;
  }
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--disable-gpu")) {
    if (!flags.isEmpty()) flags += ' ';
    flags += "--disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
  use_software_rendering_without_render_node();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  // A named profile with its storage on disk, as the program's.
  PageHandler handler;
  QWebEngineProfile profile(QStringLiteral("BareWindow"));
  profile.installUrlSchemeHandler(kScheme, &handler);
  QWebEngineView view(&profile);
  view.resize(1280, 800);
  view.load(QUrl(QStringLiteral("bare://localhost/index.html")));
  view.show();
  return QApplication::exec();
}
