#pragma once
// The page host: the web profile, the two schemes, the three windows with
// their bridges, event delivery to every page, and the window operations the
// native side uses (app::AppHandle). Lives on the GUI thread for the whole run.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/startup.h"
#include "host/app_config.h"
#include "host/asset_scope.h"
#include "host/bridge.h"
#include "host/close_guard.h"

class QWebEngineProfile;

namespace tavlet::host {

class HostWindow;

class PageHost : public QObject, public app::AppHandle {
  Q_OBJECT
 public:
  explicit PageHost(app::AppState& state);
  ~PageHost() override;

  // Creates the profile, the schemes and the windows of `config`. Visible
  // windows load their pages at once; hidden ones (overlay, recording_border)
  // load theirs once the visible page has loaded, or when shown first.
  Status build(const AppConfig& config);

  HostWindow* window(std::string_view label) const;
  const std::vector<HostWindow*>& windows() const { return windows_; }
  AssetScope& asset_scope() { return *scope_; }
  // Present once `main` exists.
  CloseGuard* close_guard() const { return close_guard_; }

  // Sends one event to every page. GUI thread.
  void broadcast_event(const QString& name, const QString& payload_json);
  // Sends one event to the page of one window. GUI thread.
  void send_event_to(std::string_view label, const QString& name, const QString& payload_json);

  // app::AppHandle
  bool has_window(std::string_view label) const override;
  bool show_window(std::string_view label) override;
  bool hide_window(std::string_view label) override;
  bool focus_window(std::string_view label) override;
  bool minimize_window(std::string_view label) override;
  bool unminimize_window(std::string_view label) override;
  bool set_window_title(std::string_view label, std::string_view title) override;
  bool set_window_always_on_top(std::string_view label, bool on_top) override;
  bool set_window_size(std::string_view label, double width, double height) override;
  bool set_window_position(std::string_view label, double x, double y) override;
  std::optional<app::MonitorInfo> primary_monitor(std::string_view label) const override;
  std::optional<app::MonitorInfo> current_monitor(std::string_view label) const override;
  std::optional<uint64_t> native_window_id(std::string_view label) const override;
  void request_exit(int exit_code) override;
  void post_to_gui(std::function<void()> work) override;
  void allow_session_folder(std::string_view folder) override { scope_->allow_session_folder(folder); }

 private:
  void handle_request(IpcBridge& bridge, BridgeRequest request);
  void load_hidden_pages();
  void load_hidden_page(HostWindow* w);

  struct HiddenPage {
    QPointer<HostWindow> window;
    QUrl url;
  };

  app::AppState& state_;
  std::unique_ptr<AssetScope> scope_;
  QWebEngineProfile* profile_ = nullptr;
  std::vector<HostWindow*> windows_;
  std::vector<HiddenPage> hidden_pages_;  // hidden windows whose pages are not loading yet
  std::vector<IpcBridge*> bridges_;
  CloseGuard* close_guard_ = nullptr;
};

}  // namespace tavlet::host
