#pragma once
// Fixed file names of a session folder and the lookups the library repeats.
#include <filesystem>
#include <optional>

namespace tavlet::project {

inline constexpr const char* kMuxedVideo = "muxed_screen.mp4";
inline constexpr const char* kRawVideo = "raw_screen.mp4";
inline constexpr const char* kThumbnail = "thumbnail.jpg";
inline constexpr const char* kProjectFile = "project.tavletproj";
inline constexpr const char* kLegacyProjectFile = "project.json";
inline constexpr const char* kMicTrack = "mic_track.wav";
inline constexpr const char* kSystemTrack = "system_audio_track.wav";

// muxed_screen.mp4 when it exists, else raw_screen.mp4 (which may not exist).
std::filesystem::path session_video(const std::filesystem::path& folder);

// project.tavletproj when it exists, else project.json when it exists.
std::optional<std::filesystem::path> existing_project_document(const std::filesystem::path& folder);

bool exists_following_links(const std::filesystem::path& path);
bool is_directory_following_links(const std::filesystem::path& path);

}  // namespace tavlet::project
