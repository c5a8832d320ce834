#include "platform/file_manager.h"

#include <filesystem>
#include <thread>

#include "platform/child_process.h"

namespace tavlet::platform {

std::string file_uri(const std::string& absolute_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : absolute_path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::vector<std::string> file_manager_dbus_args(const std::string& absolute_path, bool is_file) {
  // The URI has no ',' left (percent-encoded), so dbus-send reads it as one array element.
  const char* method = is_file ? "org.freedesktop.FileManager1.ShowItems" : "org.freedesktop.FileManager1.ShowFolders";
  return {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1", "--type=method_call",
          "/org/freedesktop/FileManager1", method, "array:string:" + file_uri(absolute_path), "string:"};
}

Status reveal_in_file_manager(const std::string& absolute_path, bool is_file) {
  SpawnOptions show;
  show.program = "dbus-send";
  show.args = file_manager_dbus_args(absolute_path, is_file);
  if (auto shown = run_to_completion(show, std::chrono::seconds(5)); shown && shown->status.success()) return {};

  const std::string folder =
      is_file ? std::filesystem::path(absolute_path).parent_path().string() : absolute_path;
  SpawnOptions open;
  open.program = "xdg-open";
  open.args = {file_uri(folder)};
  auto child = ChildProcess::spawn(open);
  if (!child) return std::unexpected(child.error());
  // xdg-open hands over to the file manager and exits; reap it off this thread.
  std::thread([c = std::move(*child)]() mutable { (void)c.wait_for(std::chrono::seconds(30)); }).detach();
  return {};
}

}  // namespace tavlet::platform
