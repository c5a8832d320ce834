#pragma once
// The embedded front end: a table of Brotli-compressed files keyed by their
// path from the site root, and how one page request finds its file. No caching:
// each request decompresses its blob again.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tavlet::host {

struct AssetEntry {
  std::string_view key;  // "/index.html", "/assets/index-XXXXXXXX.js", ...
  uint32_t offset = 0;   // of the compressed blob inside the table's data
  uint32_t stored_size = 0;
  uint32_t file_size = 0;
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const uint8_t> data;  // every compressed blob, back to back
};

// The table compiled into this executable.
const AssetTable& embedded_asset_table();

// The stored entry under exactly `key`, if any.
const AssetEntry* find_asset(const AssetTable& table, std::string_view key);

// The key a request path names, before the fallbacks: trailing "/" dropped,
// percent-decoded, "" -> "/index.html", "\" read as a separator.
std::string page_key_for_path(std::string_view request_path);

struct PageFile {
  std::string key;           // the entry that answered
  std::string bytes;         // decompressed file
  std::string content_type;
};

// Serves one page request: the key, then key + ".html", key + "/index.html",
// then the page shell. Fails only when the table has no page shell or a blob is
// corrupt.
Result<PageFile> serve_page(const AssetTable& table, std::string_view request_path);

// Content type by file extension.
std::string_view content_type_for(std::string_view key);

// Decompresses one Brotli stream.
Result<std::string> brotli_decompress(std::span<const uint8_t> stored, size_t size_hint);

}  // namespace tavlet::host
