#pragma once
// Project documents as files: reading one the way the editor's open does (so
// the library can say beforehand that a document cannot be opened), writing
// one, and the temporary files that interrupted saves leave beside it.
//
// A save writes ".<document name>.XXXXXX" (six letters or digits) beside the
// document and renames it over the document; a save killed in between leaves
// that file for good. The next save into the folder and the next listing of it
// remove such files: regular files only (never a link, a folder or anything
// else), only names of that pattern. Every document write and every clean-up
// holds one lock, so a clean-up never takes the file of a save under way in
// this process. Any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace tavlet::project {

// Far above what a user makes by hand or smart trim proposes for eight hours;
// the editor's document reader holds the same limits. A document with more is
// refused before anything is built from it.
inline constexpr size_t kMaxDocumentScenes = 1000;
inline constexpr size_t kMaxDocumentKeyframes = 50'000;
inline constexpr size_t kMaxDocumentCuts = 50'000;
// Every scene as long as the longest recording (a day).
inline constexpr double kMaxDocumentSeconds = kMaxDocumentScenes * 24.0 * 3600.0;

// The parsed document at `file`. Errors, as the open answers them:
// "Failed to read project file: {reason}" (unreadable, not a regular file,
// too large, not UTF-8), "Invalid project JSON format: {parser's text}" (a
// byte-order mark included) and the count problem below, found on the text
// before anything is parsed.
Result<nlohmann::json> read_project_document(const std::filesystem::path& file);

// Why a parsed document is refused for its size ("The document holds 200000
// cuts, more than the 50000 a project can hold"), or nothing.
std::optional<std::string> document_count_problem(const nlohmann::json& document);

// Writes `text` to `target` through a temporary file and a rename, after
// removing what interrupted saves left in its folder. Errors are the system's
// text for the failed step.
Status write_project_document(const std::filesystem::path& target, std::string_view text);

// Removes what interrupted document saves left in `folder`: names of the
// temporary pattern of any ".tavletproj" document, and of the document named
// `document_name` when one is given. Answers how many files went.
size_t remove_interrupted_saves(const std::filesystem::path& folder, std::string_view document_name = {});

// Whether `name` is a temporary file name of a save of `document_name`, or of
// any ".tavletproj" document when `document_name` is empty.
bool is_interrupted_save_name(std::string_view name, std::string_view document_name = {});

}  // namespace tavlet::project
