/*
 * Turns a request path into a table key, tries that key and its page fallbacks, checks the entry's
 * byte range against the table data and Brotli-decompresses the blob. The content type is taken
 * from the answering entry's extension.
 */
#include "host/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "host/url_text.h"

namespace tavlet::host {

const AssetEntry* find_asset(const AssetTable& table, std::string_view key) {
  for (const AssetEntry& entry : table.entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// Example: "/assets//x.js/" loses its trailing slash, then its leading one, and splits into
// "assets" and "x.js", dropping the empty segment, to give "/assets/x.js". "//" ends with no
// segments and becomes "/index.html".
std::string page_key_for_path(std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) return "/index.html";
  if (path.front() == '/') path.erase(0, 1);
  std::string key;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      key += '/';
      key.append(path, start, end - start);
    }
    start = end + 1;
  }
  return key.empty() ? "/index.html" : key;
}

// Matching is case-sensitive, so "/logo.PNG" gets application/octet-stream.
std::string_view content_type_for(std::string_view key) {
  const auto ends_with = [&](std::string_view ext) { return key.ends_with(ext); };
  if (ends_with(".html")) return "text/html";
  if (ends_with(".js")) return "text/javascript";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".jpg") || ends_with(".jpeg")) return "image/jpeg";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".woff2")) return "font/woff2";
  if (ends_with(".woff")) return "font/woff";
  if (ends_with(".json")) return "application/json";
  if (ends_with(".mp4") || ends_with(".m4v")) return "video/mp4";
  if (ends_with(".webm")) return "video/webm";
  if (ends_with(".wav")) return "audio/wav";
  if (ends_with(".mp3")) return "audio/mpeg";
  if (ends_with(".m4a")) return "audio/mp4";
  return "application/octet-stream";
}

Result<std::string> brotli_decompress(std::span<const uint8_t> stored, size_t size_hint) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return fail("Brotli decoder could not be created");
  // The buffer starts at the larger of the expected and stored sizes. Each time the decoder needs
  // more room it grows to twice its size plus 64, e.g. 10 -> 84 -> 232.
  std::string out(std::max<size_t>(size_hint, stored.size()), '\0');
  size_t available_in = stored.size();
  const uint8_t* next_in = stored.data();
  size_t written = 0;
  while (true) {
    size_t available_out = out.size() - written;
    auto* next_out = reinterpret_cast<uint8_t*>(out.data() + written);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Recomputed from the room the decoder left, because next_out is rebuilt from written after
    // each resize moves out's storage.
    written = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2 + 64);
      continue;
    }
    // Any other result, including input that ends before the stream does, fails with the decoder's
    // error text.
    return fail("corrupt embedded asset ({})",
                BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
  out.resize(written);
  return out;
}

Result<PageFile> serve_page(const AssetTable& table, std::string_view request_path) {
  const std::string key = page_key_for_path(request_path);
  const AssetEntry* entry = nullptr;
  // Example: "/docs" tries "/docs", "/docs.html", "/docs/index.html" and then the shell
  // "/index.html".
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if ((entry = find_asset(table, candidate)) != nullptr) break;
  }
  if (entry == nullptr) return fail("the page shell is missing from the embedded assets");
  // The offset is widened before adding, so the two 32-bit fields are summed in size_t when
  // checked against the data's size.
  if (static_cast<size_t>(entry->offset) + entry->stored_size > table.data.size()) {
    return fail("corrupt embedded asset table");
  }
  auto bytes = brotli_decompress(table.data.subspan(entry->offset, entry->stored_size), entry->file_size);
  if (!bytes) return std::unexpected(bytes.error());
  // The content type follows the entry that answered, so "/docs" served by "/docs/index.html" is
  // text/html.
  return PageFile{std::string(entry->key), std::move(*bytes), std::string(content_type_for(entry->key))};
}

}  // namespace tavlet::host
