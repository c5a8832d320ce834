#pragma once
// Safe forms of outside paths for FFmpeg and ffprobe. A path from a user or a
// file must never change what FFmpeg does: a name beginning with "-" would be an
// option, and one like "http:x", "concat:a|b" or "pipe:1" a protocol.
#include <string>
#include <string_view>

namespace tavlet::tools {

// A path as one argument of ffmpeg/ffprobe (input, output, script file):
// absolute paths unchanged, anything else prefixed with "file:".
std::string ffmpeg_file_arg(std::string_view path);

// A path for a filter argument inside a filter graph, to stand between single
// quotes of the graph text, as in "movie='{}'". Applies FFmpeg's two escaping
// levels: the filter option value (\ ' : = and white space escaped with '\')
// and the graph (each ' of that value written as '\'' to leave and re-enter the
// quotes). The path itself first goes through ffmpeg_file_arg. Paths free of
// those characters come out unchanged.
std::string to_ffmpeg_path(std::string_view path);

}  // namespace tavlet::tools
