/*
 * Serves the built-in facility commands that pages send through the bridge. serve_facility parses
 * the JSON arguments, splits the command into a facility and a name at '|', and passes a Call to
 * one serve_ function per facility. Each branch finishes through answer, with a JSON value, or
 * refuse, with error text; dialog commands finish later, when their dialog closes. Window queries
 * report physical pixels, window changes apply only to the caller's own window, and files or
 * folders picked in dialogs widen the asset scope for the rest of the run.
 */
#include "app/served/session_admission.h"
#include "host/facilities.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "base/events.h"
#include "host/host_window.h"
#include "base/json_text.h"
#include "host/page_host.h"
#include "host/permissions.h"
#include "host/qt_text.h"
#include "host/save_name.h"
#include "host/window_changes.h"
#include "platform/file_manager.h"
#include "platform/known_folders.h"

namespace tavlet::host {
namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Call holds only references into serve_facility's frame, so it must not outlive that call;
// serve_dialog therefore copies done and the host pointer before capturing them in lambdas that
// run later.
struct Call {
  PageHost& host;
  const std::string& caller;
  const std::string& command;
  const json& args;
  FacilityDone& done;
};

// answer sends the value as dumped JSON text; refuse sends its text as the error branch of the
// result.
void answer(Call& call, const json& value) { call.done(value.dump()); }
void refuse(Call& call, std::string text) { call.done(std::unexpected(std::move(text))); }

// A missing key and a non-string value both give an empty string, which callers treat as absent.
std::string string_arg(const json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Options of the dialog commands come either nested under "options" or flat.
const json& options_of(const json& args) {
  const auto it = args.find("options");
  return it != args.end() && it->is_object() ? *it : args;
}

// Qt geometry is in logical pixels, so sizes and positions are scaled by the device pixel ratio: a
// 1920x1080 screen at ratio 1.5 reports 2880x1620. A null screen gives JSON null.
json monitor_json(const QScreen* screen) {
  if (screen == nullptr) return nullptr;
  const double scale = screen->devicePixelRatio();
  const QRect g = screen->geometry();
  return json{{"name", to_std(screen->name())},
              {"size", {{"width", static_cast<int>(g.width() * scale)}, {"height", static_cast<int>(g.height() * scale)}}},
              {"position", {{"x", static_cast<int>(g.x() * scale)}, {"y", static_cast<int>(g.y() * scale)}}},
              {"scaleFactor", scale}};
}

// An empty or missing label targets the calling window itself; a label that names no window gives
// null.
HostWindow* target_window(Call& call) {
  std::string label = string_arg(call.args, "label");
  if (label.empty()) label = call.caller;
  return call.host.window(label);
}

void serve_window(Call& call, std::string_view name) {
  // These four need no target window, so they are answered before the window lookup and never fail
  // with "window not found".
  if (name == "get_all_windows") {
    json labels = json::array();
    for (HostWindow* w : call.host.windows()) labels.push_back(to_std(w->label()));
    return answer(call, labels);
  }
  if (name == "primary_monitor") return answer(call, monitor_json(QGuiApplication::primaryScreen()));
  if (name == "available_monitors") {
    json list = json::array();
    for (QScreen* screen : QGuiApplication::screens()) list.push_back(monitor_json(screen));
    return answer(call, list);
  }
  if (name == "cursor_position") {
    const QPoint p = QCursor::pos();
    return answer(call, json{{"x", p.x()}, {"y", p.y()}});
  }
  HostWindow* w = target_window(call);
  if (w == nullptr) return refuse(call, "window not found");
  // The same ratio scales every size and position below: an 800x600 window at ratio 2 reports
  // 1600x1200.
  const double scale = w->devicePixelRatioF();
  const auto size_json = [&](QSize s) {
    return json{{"width", static_cast<int>(s.width() * scale)}, {"height", static_cast<int>(s.height() * scale)}};
  };
  const auto point_json = [&](QPoint p) {
    return json{{"x", static_cast<int>(p.x() * scale)}, {"y", static_cast<int>(p.y() * scale)}};
  };
  const Qt::WindowFlags flags = w->windowFlags();
  // The read-only queries sit in a table of lambdas that capture w, scale and flags by reference,
  // which stay valid because the one matching lambda runs immediately. The maximizable query
  // mirrors resizable, and minimizable and closable are always true.
  const std::map<std::string_view, std::function<json()>> queries = {
      {"current_monitor", [&] { return monitor_json(w->screen()); }},
      {"scale_factor", [&] { return json(scale); }},
      {"inner_size", [&] { return size_json(w->size()); }},
      {"outer_size", [&] { return size_json(w->frameGeometry().size()); }},
      {"inner_position", [&] { return point_json(w->geometry().topLeft()); }},
      {"outer_position", [&] { return point_json(w->frameGeometry().topLeft()); }},
      {"is_visible", [&] { return json(w->isVisible()); }},
      {"is_focused", [&] { return json(w->isActiveWindow()); }},
      {"is_minimized", [&] { return json(w->isMinimized()); }},
      {"is_maximized", [&] { return json(w->isMaximized()); }},
      {"is_fullscreen", [&] { return json(w->isFullScreen()); }},
      {"is_decorated", [&] { return json(!(flags & Qt::FramelessWindowHint)); }},
      {"is_always_on_top", [&] { return json(static_cast<bool>(flags & Qt::WindowStaysOnTopHint)); }},
      {"is_resizable", [&] { return json(w->resizable()); }},
      {"is_maximizable", [&] { return json(w->resizable()); }},
      {"is_minimizable", [&] { return json(true); }},
      {"is_closable", [&] { return json(true); }},
      {"is_enabled", [&] { return json(w->isEnabled()); }},
      {"title", [&] { return json(to_std(w->windowTitle())); }},
      {"theme", [&] { return json("dark"); }},
  };
  if (auto it = queries.find(name); it != queries.end()) return answer(call, it->second());
  if (is_window_change(call.command)) {
    // Granted per window, and only on the calling window itself.
    if (to_std(w->label()) != call.caller) return refuse(call, fmt::format("Command {} not allowed by ACL", call.command));
    if (auto changed = change_window(*w, name, call.args); !changed) return refuse(call, changed.error());
    return answer(call, nullptr);
  }
  if (name == "internal_toggle_maximize") {
    // A fixed-size window ignores the toggle, but the call is still answered with null rather than
    // refused.
    if (w->resizable()) w->isMaximized() ? w->showNormal() : w->showMaximized();
    return answer(call, nullptr);
  }
  // Any other name is refused, including one that only reached this point because its window
  // exists.
  refuse(call, fmt::format("{} is not supported by this host", call.command));
}

void serve_event(Call& call, std::string_view name) {
  if (name == "listen") {
    // Delivery is page-local (every event reaches every page); the answer is an id.
    static int next_listener_id = 1;
    // The counter is shared by all windows and only grows; unlisten ignores the id, since delivery
    // is decided inside the page.
    return answer(call, next_listener_id++);
  }
  if (name == "unlisten") return answer(call, nullptr);
  const std::string event = string_arg(call.args, "event");
  // Every name from here on needs a non-empty event string; a missing payload is passed on as
  // null.
  if (event.empty()) return refuse(call, "invalid args `event` for command `emit`: missing field `event`");
  const json payload = call.args.contains("payload") ? call.args["payload"] : json(nullptr);
  if (name == "emit") {
    // The close acknowledgement stops the close guard's deadline and is not broadcast. The same
    // event emitted from any other window is broadcast like any other event.
    if (event == kCloseRequestReceivedEvent && call.caller == "main") {
      if (CloseGuard* guard = call.host.close_guard()) guard->acknowledge();
      return answer(call, nullptr);
    }
    // Page events travel the same road as native ones: to every window.
    emit_event(event, payload);
    return answer(call, nullptr);
  }
  // emit_to: a target given as a label, or as {kind, label}.
  std::string target;
  if (const auto it = call.args.find("target"); it != call.args.end()) {
    if (it->is_string()) target = it->get<std::string>();
    else if (it->is_object()) target = string_arg(*it, "label");
  }
  // Without a usable target the event goes to every window, as emit does; with a target it goes
  // only to that window through send_event_to.
  if (target.empty()) {
    emit_event(event, payload);
  } else {
    call.host.send_event_to(target, to_qstring(event), to_qstring(payload.dump()));
  }
  answer(call, nullptr);
}

// Builds Qt's name-filter text: each filter becomes "name (*.ext ...)", and filters are joined by
// ";;". For example, name Video with extensions mp4 and mkv gives "Video (*.mp4 *.mkv)".
// Non-string extensions are skipped, and no filters gives an empty string, which leaves the dialog
// unfiltered.
QString dialog_filters(const json& options) {
  QStringList filters;
  if (const auto it = options.find("filters"); it != options.end() && it->is_array()) {
    for (const json& filter : *it) {
      QStringList patterns;
      if (const auto ext = filter.find("extensions"); ext != filter.end() && ext->is_array()) {
        for (const json& e : *ext) {
          if (e.is_string()) patterns << QStringLiteral("*.") + to_qstring(e.get<std::string>());
        }
      }
      filters << QStringLiteral("%1 (%2)").arg(to_qstring(string_arg(filter, "name")), patterns.join(' '));
    }
  }
  return filters.join(QStringLiteral(";;"));
}

// Dialogs open window-modal through open() and answer from their finished signal, so done runs
// after this function has returned; this is why done and the host pointer are copied out of call.
void serve_dialog(Call& call, std::string_view name) {
  const json& options = options_of(call.args);
  HostWindow* parent = call.host.window(call.caller);
  PageHost* host = &call.host;
  FacilityDone done = call.done;
  if (name == "message") {
    auto* box = new QMessageBox(parent);
    // WA_DeleteOnClose frees the box once it closes, and the finished lambda uses the box as its
    // context object, so the lambda goes with it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(to_qstring(string_arg(options, "title").empty() ? "Tavlet" : string_arg(options, "title")));
    box->setText(to_qstring(string_arg(call.args, "message")));
    const std::string kind = string_arg(options, "kind");
    box->setIcon(kind == "error" ? QMessageBox::Critical : kind == "warning" ? QMessageBox::Warning : QMessageBox::Information);
    // The box always answers "Ok", however it was closed.
    QObject::connect(box, &QMessageBox::finished, box, [done](int) { done(json("Ok").dump()); });
    box->open();
    return;
  }
  auto* dialog = new QFileDialog(parent, to_qstring(string_arg(options, "title")));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A bare name starts in the Videos folder (the home folder without one).
  std::optional<std::string> start_folder = platform::known_folder(platform::KnownFolder::Videos);
  if (std::error_code ec; !start_folder || !fs::is_directory(*start_folder, ec)) {
    start_folder = platform::known_folder(platform::KnownFolder::Home);
  }
  const std::string start = dialog_start_path(string_arg(options, "defaultPath"), start_folder);
  // A start path ending in '/' opens that folder; any other non-empty start preselects it as a
  // file name.
  if (start.ends_with('/')) dialog->setDirectory(to_qstring(start));
  else if (!start.empty()) dialog->selectFile(to_qstring(start));
  if (const QString filters = dialog_filters(options); !filters.isEmpty()) dialog->setNameFilter(filters);
  const bool save = name == "save";
  // Save dialogs ignore directory and multiple, and those options count only when they are the
  // JSON boolean true, not a truthy string or number.
  const bool directory = !save && options.value("directory", false) == true;
  const bool multiple = !save && options.value("multiple", false) == true;
  if (save) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  } else {
    dialog->setFileMode(directory ? QFileDialog::Directory : multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  QObject::connect(dialog, &QFileDialog::finished, dialog, [=](int result) {
    // A cancelled dialog or an empty selection answers null.
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return done(json(nullptr).dump());
    json picked = json::array();
    for (const QString& file : dialog->selectedFiles()) {
      // A save path is passed through with_filter_extension together with the name filter the user
      // selected.
      const std::string path = save ? with_filter_extension(to_std(file), to_std(dialog->selectedNameFilter()))
                                    : to_std(file);
      // Picked paths join the asset scope for the rest of the run.
      if (directory) host->asset_scope().allow_folder(path);
      else host->asset_scope().allow_file(path);
      // The user's own choice: a session there (or a document picked) may be opened.
      app::note_picked_path(path);
      picked.push_back(path);
    }
    // With multiple, the answer is the whole array; otherwise it is just the first path.
    done((multiple ? picked : picked.front()).dump());
  });
  dialog->open();
}

void serve_opener(Call& call, std::string_view name) {
  if (name == "open_url") {
    const std::string url = string_arg(call.args, "url");
    // opener_url_allowed is checked first; a refused URL and a failed open both answer with error
    // text naming the URL.
    if (!opener_url_allowed(url)) return refuse(call, fmt::format("Not allowed to open url {}", url));
    if (!QDesktopServices::openUrl(QUrl(to_qstring(url)))) return refuse(call, fmt::format("Failed to open url {}", url));
    return answer(call, nullptr);
  }
  // reveal_item_in_dir: shows the item in the desktop's file manager.
  std::string path = string_arg(call.args, "path");
  // When path is missing, the first entry of a paths array is used, provided it is a string.
  if (path.empty()) {
    if (const auto it = call.args.find("paths"); it != call.args.end() && it->is_array() && !it->empty() && it->front().is_string()) {
      path = it->front().get<std::string>();
    }
  }
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return refuse(call, fmt::format("path does not exist: {}", path));
  // A relative path is made absolute against the process's current folder before it reaches the
  // file manager. The second argument tells reveal_in_file_manager whether the item is anything
  // other than a directory.
  const std::string absolute = fs::absolute(path, ec).string();
  if (auto shown = platform::reveal_in_file_manager(absolute, !fs::is_directory(path, ec)); !shown) {
    return refuse(call, shown.error());
  }
  answer(call, nullptr);
}

void serve_fs(Call& call, std::string_view name) {
  const auto it = call.args.find("path");
  // Only commands with a string path get past here; any other call is reported as unsupported.
  if (it == call.args.end() || !it->is_string()) {
    return refuse(call, fmt::format("{} is not supported by this host", call.command));
  }
  const std::string path = it->get<std::string>();
  // Existence is answered within the asset scope, so the editor can ask whether
  // a session file is there without requesting it; the answer says no more than
  // a request of the file itself would. Every other file request stays refused.
  if (name == "exists" && fs::path(path).is_absolute()) {
    const AssetScope& scope = call.host.asset_scope();
    // Only a file the page could play counts: a folder named as a session's
    // webcam or sound file (an empty source made into its folder's path)
    // must not make the editor draw a track that is not there.
    std::error_code ec;
    // admit canonicalises with must_exist, so an admitted path exists; the answer is then whether
    // it is a regular file rather than a folder.
    if (scope.admit(path)) return answer(call, fs::is_regular_file(path, ec));
    const fs::path parent = fs::path(path).parent_path();
    // A missing file whose parent folder is in scope answers false. The inequality stops at the
    // root, because parent_path of "/" is "/" again.
    if (parent != fs::path(path) && scope.admit(parent.string())) return answer(call, false);
  }
  // Paths outside the scope, relative paths and every fs command except exists all get the same
  // refusal.
  refuse(call, fmt::format("forbidden path: {}", path));
}

void serve_path(Call& call, std::string_view name) {
  const fs::path path(string_arg(call.args, "path"));
  if (name == "basename") {
    std::string base = path.filename().string();
    // ext is stripped only when the name ends with it: /a/b.mp4 with ext ".mp4" gives "b".
    if (const std::string ext = string_arg(call.args, "ext"); !ext.empty() && base.ends_with(ext)) base.resize(base.size() - ext.size());
    return answer(call, base);
  }
  if (name == "dirname") return answer(call, path.parent_path().string());
  if (name == "extname") {
    const std::string ext = path.extension().string();
    if (ext.empty()) return refuse(call, "path does not have an extension");
    // The leading dot is dropped, so /a/b.mp4 gives "mp4"; a name with no extension is refused.
    return answer(call, ext.substr(1));
  }
  if (name == "is_absolute") return answer(call, path.is_absolute());
  if (name == "normalize") return answer(call, path.lexically_normal().string());
  if (name == "join" || name == "resolve") {
    // resolve starts from the process's current folder and join from an empty path. Appending an
    // absolute part replaces everything before it, non-string parts are skipped, and lexical
    // normalisation turns a join of a, .. and b into "b".
    fs::path joined = name == "resolve" ? fs::current_path() : fs::path();
    if (const auto it = call.args.find("paths"); it != call.args.end() && it->is_array()) {
      for (const json& part : *it) {
        if (part.is_string()) joined /= part.get<std::string>();
      }
    }
    return answer(call, joined.lexically_normal().string());
  }
  refuse(call, fmt::format("{} is not supported by this host", call.command));
}

void serve_app(Call& call, std::string_view name) {
  // These fixed strings match the ones set in generate_context, so changing one means changing the
  // other; host_version reports the Qt runtime's version.
  if (name == "version") return answer(call, "1.2.2");
  if (name == "name") return answer(call, "Tavlet");
  if (name == "identifier") return answer(call, "com.tavlet.app");
  if (name == "host_version") return answer(call, qVersion());
  if (name == "supports_multiple_windows") return answer(call, true);
  refuse(call, fmt::format("{} is not supported by this host", call.command));
}

}  // namespace

void serve_facility(PageHost& host, const std::string& caller_label, const std::string& command,
                    const std::string& args, bool args_are_bytes, FacilityDone done) {
  json parsed = json::object();
  // Byte arguments and blank text skip parsing and keep the empty object; parsed JSON null is
  // treated as an empty object too.
  if (!args_are_bytes && args.find_first_not_of(" \t\r\n") != std::string::npos) {
    // Depth-limited: an event payload nested without bound would overflow the
    // stack of the writer that sends it on.
    auto read = parse_ordered_json(args);
    if (!read) return done(fail("invalid args for command {}: {}", command, read.error()));
    if (!read->is_null()) parsed = std::move(*read);
  }
  // Any other top-level value, such as an array or a number, is refused before dispatch.
  if (!parsed.is_object()) return done(fail("invalid args for command {}: expected an object", command));

  const std::string_view rest = std::string_view(command).substr(kFacilityPrefix.size());
  // After the prefix is cut, the rest splits at the first '|': "window|inner_size" gives facility
  // window and name inner_size. Without a bar, the name is empty.
  const size_t bar = rest.find('|');
  const std::string_view facility = rest.substr(0, bar);
  const std::string_view name = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  Call call{host, caller_label, command, parsed, done};
  if (facility == "window") return serve_window(call, name);
  if (facility == "event") return serve_event(call, name);
  if (facility == "dialog") return serve_dialog(call, name);
  if (facility == "opener") return serve_opener(call, name);
  if (facility == "fs") return serve_fs(call, name);
  if (facility == "path") return serve_path(call, name);
  if (facility == "app") return serve_app(call, name);
  // An unknown facility is refused with the full command text.
  done(fail("{} is not supported by this host", command));
}

}  // namespace tavlet::host
