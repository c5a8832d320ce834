#pragma once
// The session folder's files that the capture engine names and the capture
// manifest (`capture_manifest.json`): one compact JSON object with sorted keys
// created_at, fps, raw_video, source_id and, after the finalisation,
// webcam_delay_ms. The manifest never fails a recording: every failure to
// write or read it is swallowed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlet::capture {

inline constexpr std::string_view kRawScreenFile = "raw_screen.mp4";
// The screen video while it is recorded: a fragmented MP4 that stays readable
// however the recording ends. The finalisation makes kRawScreenFile of it
// (see below) and removes it; while it exists the session is unfinished.
inline constexpr std::string_view kRecordingScreenFile = "raw_screen.recording.mp4";
// The same video as an ordinary MP4, written beside the recording file by
// the same encoder: whole once the encoder has ended, when the finalisation
// puts it in place of the copy; anything else of it is removed.
inline constexpr std::string_view kFinishedScreenPartFile = "raw_screen.mp4.part";
inline constexpr std::string_view kManifestFile = "capture_manifest.json";

// "<dir>/<file>", the folder with '/' separators (base/path_text.h).
std::string session_file_path(std::string_view session_dir, std::string_view file_name);

// UTC time in RFC 3339 with "+00:00": no fraction for a whole second, else the
// fewest of 3, 6 or 9 digits that show the nanoseconds exactly.
std::string format_rfc3339_utc(int64_t unix_time_ns);

// The manifest text a fresh session gets.
std::string capture_manifest_text(std::string_view source_id, uint32_t fps, std::string_view created_at);

// The manifest text with webcam_delay_ms set (other members kept, keys sorted);
// nothing when the text is not a JSON object or null, so the file stays as it is.
std::optional<std::string> manifest_with_webcam_delay(std::string_view manifest_text, uint64_t delay_ms);

// Writes a new manifest (created_at = now) into the session folder.
void write_capture_manifest(std::string_view session_dir, std::string_view source_id, uint32_t fps);

// Sets webcam_delay_ms in an existing manifest; a missing or unparsable file is left alone.
void add_webcam_delay_to_manifest(std::string_view session_dir, uint64_t delay_ms);

}  // namespace tavlet::capture
