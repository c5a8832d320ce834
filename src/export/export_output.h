#pragma once
// Where an export may write and how: never over a file of the session it
// reads (its recordings, project document, tracking events, manifest), and
// always into a fresh file of its own, created exclusively beside the target
// and renamed over it once whole. A link planted under any name beside the
// target (the dialog proposes a fixed name, so such a name can be guessed) is
// therefore never written through. Any thread.
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace tavlet::exporter {

// The names a session folder keeps its own files under (compared without
// regard to case: a storage folder may live on a disk that ignores it).
bool is_session_file_name(std::string_view name);

// Refuses `output` when it is (or resolves to) a session file of one of
// `session_dirs`, one of `inputs`, or an existing folder. The error text
// names the output.
Status check_export_output(const std::filesystem::path& output, std::span<const std::filesystem::path> session_dirs,
                           std::span<const std::filesystem::path> inputs);

// True for the name of a temporary export file (".tavlet_XXXXXX_<name>.mp4"),
// not one of a session's own files finished the same way.
bool is_export_leftover_name(std::string_view name);

// Removes the temporary export files in `folder` last written before
// `older_than` (an export killed midway leaves its file): only regular files
// of that name, never a link.
void remove_export_leftovers(const std::filesystem::path& folder, std::filesystem::file_time_type older_than);

// A new empty file beside `output` for the encoder to fill, or the system's
// error text. Leftovers of earlier exports into that folder go first.
Result<std::filesystem::path> create_temporary_output(const std::filesystem::path& output);

// Renames a complete temporary output over `output` (durably); removes it on failure.
Status commit_temporary_output(const std::filesystem::path& temporary, const std::filesystem::path& output);

}  // namespace tavlet::exporter
