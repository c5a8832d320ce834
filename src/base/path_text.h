#pragma once
// Path text as the program hands it around, with '/' separators. On this
// system a '\' is an ordinary character of a file or folder name ("Demo\Take"
// is one folder); only a path written on Windows (one that does not start
// with '/', like "C:\Videos\Tavlet" in a document) uses it as a separator.
#include <string>
#include <string_view>

namespace tavlet {

// `path` unchanged when it starts with '/', else with every '\' made '/'.
std::string with_forward_slashes(std::string_view path);

}  // namespace tavlet
