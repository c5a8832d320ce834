/*
 * Turns every '\' into '/' in a path unless the path starts with '/'.
 */
#include "base/path_text.h"

#include <algorithm>

namespace tavlet {

std::string with_forward_slashes(std::string_view path) {
  std::string text(path);
  if (!text.starts_with('/')) std::ranges::replace(text, '\\', '/');
  return text;
}

}  // namespace tavlet
