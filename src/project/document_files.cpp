#include "project/document_files.h"

#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/json_text.h"
#include "base/log.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "project/project_paths.h"

namespace tavlet::project {
namespace fs = std::filesystem;

namespace {

const Logger kLog{"Tavlet"};

constexpr std::string_view kDocumentExtension = ".tavletproj";
// The letters the C library's mkstemp family puts in place of "XXXXXX".
constexpr size_t kTemporarySuffixLength = 6;

std::mutex& document_files_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool is_valid_utf8(const std::string& text) {
  UErrorCode error = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &error);
  return error == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING;
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

size_t remove_interrupted_saves_locked(const fs::path& folder, std::string_view document_name) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  size_t removed = 0;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    if (!is_interrupted_save_name(path.filename().string(), document_name)) continue;
    // Not followed: a link or anything but a plain file under such a name is not ours.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) {
      ++removed;
      kLog.info("Removed '{}', left by an interrupted save", path.string());
    }
  }
  return removed;
}

constexpr std::pair<std::string_view, size_t> kCountLimits[] = {
    {"scenes", kMaxDocumentScenes}, {"keyframes", kMaxDocumentKeyframes}, {"cuts", kMaxDocumentCuts}};

std::string count_problem_text(std::string_view key, size_t count, size_t limit) {
  return fmt::format("The document holds {} {}, more than the {} a project can hold", count, key, limit);
}

// The same refusal as document_count_problem, found on the text in one pass
// before any tree is built: a document of a million keyframes costs a scan
// instead of seconds of parsing and a gigabyte of nodes. Counts the elements
// of the top-level arrays by their separating commas; a key written with
// escapes is left to the check on the parsed tree.
std::optional<std::string> text_count_problem(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  size_t depth = 0;
  bool in_string = false;
  size_t string_start = 0;
  std::string_view last_key;
  const std::pair<std::string_view, size_t>* counting = nullptr;
  size_t elements = 0;  // commas seen + 1 once the array holds anything
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (depth == 1) last_key = text.substr(string_start, i - string_start);
      }
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ':') continue;
    if (counting && depth == 2 && elements == 0 && c != ']') elements = 1;
    switch (c) {
      case '"':
        in_string = true;
        string_start = i + 1;
        break;
      case '{':
      case '[':
        ++depth;
        if (c == '[' && depth == 2) {
          for (const auto& limit : kCountLimits) {
            if (limit.first == last_key) counting = &limit;
          }
          elements = 0;
        }
        break;
      case '}':
      case ']':
        if (depth == 2) counting = nullptr;
        if (depth > 0) --depth;
        break;
      case ',':
        if (counting && depth == 2 && ++elements > counting->second) {
          // The exact count costs the rest of the array's scan; the message names it.
          size_t total = elements;
          size_t inner = 0;
          bool quoted = false;
          for (size_t j = i + 1; j < text.size(); ++j) {
            const char d = text[j];
            if (quoted) {
              if (d == '\\') ++j;
              else if (d == '"') quoted = false;
            } else if (d == '"') {
              quoted = true;
            } else if (d == '{' || d == '[') {
              ++inner;
            } else if (d == '}' || d == ']') {
              if (inner == 0) break;
              --inner;
            } else if (d == ',' && inner == 0) {
              ++total;
            }
          }
          return count_problem_text(counting->first, total, counting->second);
        }
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_interrupted_save_name(std::string_view name, std::string_view document_name) {
  // "." + document name + "." + six letters or digits
  if (name.size() < 2 + kTemporarySuffixLength + 1 || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kTemporarySuffixLength);
  if (name[name.size() - kTemporarySuffixLength - 1] != '.') return false;
  for (const char c : suffix) {
    if (!is_ascii_alnum(c)) return false;
  }
  const std::string_view document = name.substr(1, name.size() - kTemporarySuffixLength - 2);
  if (!document_name.empty() && document == document_name) return true;
  return document.size() > kDocumentExtension.size() && ends_with_ignoring_case(document, kDocumentExtension);
}

Result<nlohmann::json> read_project_document(const fs::path& file) {
  // A FIFO, a device or a pipe of this process named as a project would block
  // the caller for good or never end.
  auto read = platform::read_regular_file(file, platform::kDocumentMaxBytes);
  if (!read) return fail("Failed to read project file: {}", read.error());
  const std::string& text = *read;
  if (!is_valid_utf8(text)) return fail("Failed to read project file: stream did not contain valid UTF-8");
  // A byte-order mark is not JSON (the parser would skip it silently).
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) return fail("Invalid project JSON format: expected value at line 1 column 1");
  if (auto problem = text_count_problem(text)) return std::unexpected(*problem);
  auto parsed = parse_json(text);
  if (!parsed) return fail("Invalid project JSON format: {}", parsed.error());
  if (auto problem = document_count_problem(*parsed)) return std::unexpected(*problem);
  return std::move(*parsed);
}

std::optional<std::string> document_count_problem(const nlohmann::json& document) {
  if (!document.is_object()) return std::nullopt;
  for (const auto& [key, limit] : kCountLimits) {
    const auto it = document.find(key);
    if (it != document.end() && it->is_array() && it->size() > limit) return count_problem_text(key, it->size(), limit);
  }
  return std::nullopt;
}

Status write_project_document(const fs::path& target, std::string_view text) {
  std::scoped_lock lock(document_files_mutex());
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  remove_interrupted_saves_locked(folder, target.filename().string());
  return platform::write_file_atomically(target, text);
}

size_t remove_interrupted_saves(const fs::path& folder, std::string_view document_name) {
  std::scoped_lock lock(document_files_mutex());
  return remove_interrupted_saves_locked(folder, document_name);
}

}  // namespace tavlet::project
