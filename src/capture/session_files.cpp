/*
 * Names the session folder's files and builds and stores its capture manifest.
 * write_capture_manifest creates the manifest stamped with the current UTC time.
 * add_webcam_delay_to_manifest later reads it back through a size-limited read, adds
 * webcam_delay_ms and replaces the file whole. Each read or write failure ends the step silently,
 * so no manifest problem reaches the recording.
 */
#include "capture/session_files.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/path_text.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace tavlet::capture {
namespace {

std::optional<std::string> read_file(const std::string& path) {
  // Reads only a regular file within the small-JSON size limit; anything else counts as absent.
  auto text = platform::read_regular_file(path, platform::kSmallJsonMaxBytes);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Every manifest write replaces the file whole: a reader (the export, a
// finalisation) never sees half a manifest, and a link planted under its name
// is replaced, not written through.
void write_file(const std::string& path, std::string_view text) {
  (void)platform::write_file_atomically(path, text);
}

}  // namespace

std::string session_file_path(std::string_view session_dir, std::string_view file_name) {
  return fmt::format("{}/{}", with_forward_slashes(session_dir), file_name);
}

std::string format_rfc3339_utc(int64_t unix_time_ns) {
  using namespace std::chrono;
  const int64_t ns_per_second = 1'000'000'000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. Borrowing
  // one second keeps nanos in 0..999999999: -1 ns gives seconds -1 and nanos 999999999.
  int64_t seconds = unix_time_ns / ns_per_second;
  int64_t nanos = unix_time_ns % ns_per_second;
  if (nanos < 0) {
    nanos += ns_per_second;
    seconds -= 1;
  }
  sys_seconds time{std::chrono::seconds(seconds)};
  // Flooring to days keeps times before the epoch on the right calendar day; the remainder is the
  // time of day.
  sys_days day = floor<days>(time);
  year_month_day date{day};
  hh_mm_ss clock{time - day};
  std::string fraction;
  if (nanos != 0) {
    // Examples: 250000000 ns gives .250, 1000 ns gives .000001, and 1500 ns gives .000001500.
    if (nanos % 1'000'000 == 0) {
      fraction = fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      fraction = fmt::format(".{:06}", nanos / 1'000);
    } else {
      fraction = fmt::format(".{:09}", nanos);
    }
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                     clock.minutes().count(), clock.seconds().count(), fraction);
}

std::string capture_manifest_text(std::string_view source_id, uint32_t fps, std::string_view created_at) {
  nlohmann::json manifest = {
      {"source_id", source_id}, {"fps", fps}, {"raw_video", kRawScreenFile}, {"created_at", created_at}};
  // Compact output with sorted keys, since nlohmann::json keeps object keys ordered. Invalid UTF-8
  // in the source id becomes replacement characters instead of throwing.
  return manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> manifest_with_webcam_delay(std::string_view manifest_text, uint64_t delay_ms) {
  auto parsed = parse_json(manifest_text);
  if (!parsed) return std::nullopt;
  nlohmann::json manifest = std::move(*parsed);
  // A JSON null is treated as an empty object, so it comes out as a manifest holding only the
  // delay.
  if (manifest.is_null()) manifest = nlohmann::json::object();
  if (!manifest.is_object()) return std::nullopt;
  manifest["webcam_delay_ms"] = delay_ms;
  // Replacement characters instead of an exception for a file holding invalid UTF-8.
  return manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_capture_manifest(std::string_view session_dir, std::string_view source_id, uint32_t fps) {
  auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  write_file(session_file_path(session_dir, kManifestFile),
             capture_manifest_text(source_id, fps, format_rfc3339_utc(now_ns)));
}

void add_webcam_delay_to_manifest(std::string_view session_dir, uint64_t delay_ms) {
  std::string path = session_file_path(session_dir, kManifestFile);
  auto text = read_file(path);
  // A missing, oversized or non-regular file leaves the manifest untouched, as does text that is
  // neither an object nor null.
  if (!text) return;
  auto updated = manifest_with_webcam_delay(*text, delay_ms);
  if (!updated) return;
  write_file(path, *updated);
}

}  // namespace tavlet::capture
