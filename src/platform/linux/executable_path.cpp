#include "platform/executable_path.h"

#include <filesystem>
#include <system_error>

namespace tavlet::platform {

std::optional<std::string> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path.string();
}

}  // namespace tavlet::platform
