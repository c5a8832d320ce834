#pragma once
// An all-keyframe copy of a session's video, export_keyframe.mp4 in the session
// folder: every frame a keyframe, no audio. Made by one FFmpeg run with the
// preferred H.264 encoder and removed again on request. Lines go to standard
// output tagged "[OfflineExport]". Any thread; blocks for the whole transcode.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tavlet::exporter {

inline constexpr std::string_view kKeyframeProxyName = "export_keyframe.mp4";

// The folder text joined with a file name: '/' between them unless the folder
// already ends in one; an empty folder leaves the bare name (the working folder).
std::string join_session_path(std::string_view session_dir, std::string_view name);

// Options that make `encoder` write a keyframe-only stream (any name other
// than the three hardware encoders gets the libx264 options).
std::vector<std::string> keyframe_proxy_encoder_options(std::string_view encoder);

// "-y" "-i" source "-c:v" encoder options... "-an" output; both paths made safe
// for FFmpeg (absolute, or "file:"-prefixed).
std::vector<std::string> keyframe_proxy_args(const std::string& source, const std::string& output,
                                             std::string_view encoder);

// The source video (muxed_screen.mp4, else raw_screen.mp4), transcoded into
// the proxy. Answers the proxy path; errors: "No source video found in session
// directory", "FFmpeg launch error: {}", "Failed to generate keyframe-only
// proxy video".
Result<std::string> prepare_keyframe_proxy(const std::string& session_dir);
Result<std::string> prepare_keyframe_proxy_with(const std::string& session_dir, const std::string& ffmpeg_path,
                                                std::string_view encoder);

// Deletes the proxy when it is a file of that name (a folder or anything else
// there is left alone). Never fails.
void cleanup_keyframe_proxy(const std::string& session_dir);

}  // namespace tavlet::exporter
