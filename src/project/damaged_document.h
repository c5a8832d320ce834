#pragma once
// A project whose document cannot be read any more (cut short by a crash, not
// text, not a project) still has its recording: the editor may open that
// recording as a fresh project. The damaged document is never written over by
// this: an exact copy is set aside beside it first, and the document itself
// stays as it is until the editor saves the fresh project over it. Any thread.
#include <filesystem>
#include <string>

#include "base/result.h"
#include "project/project_document.h"

namespace tavlet::project {

struct RecoveredProject {
  LoadedProject project;     // the session's default document, not written yet
  std::string damaged_copy;  // where the damaged document's bytes are kept, '/' separators
};
nlohmann::ordered_json to_json(const RecoveredProject& recovered);

// For the document at `document_path` (absolute, ending in .tavletproj or
// .json, a regular file) in a folder that holds a recording: sets aside a copy
// of the document and answers the folder's default document, to be saved under
// `document_path`. The document's content is not looked at: the editor asks
// for this only after the open refused the document. Errors: "The project's
// folder holds no recording", "Could not keep a copy of the damaged document:
// {reason}" and "Not a project document: '{path}'".
Result<RecoveredProject> open_recording_afresh(const std::string& document_path, const MediaTools& tools);

// Copies `document` to "<stem>.damaged-<YYYYMMDD-HHMMSS><extension>" beside it,
// never over an existing file; a copy already there with the same bytes is
// answered instead of a second one. The copy is what the program keeps; the
// document is not touched.
Result<std::filesystem::path> keep_damaged_copy(const std::filesystem::path& document);

}  // namespace tavlet::project
