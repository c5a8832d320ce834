// Page requests: how a request path finds its embedded file, and the table
// this executable carries.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/page_assets.h"

namespace tavlet::host {
namespace {

// A small table built the way the packer builds the real one.
struct TestTable {
  std::vector<std::string> keys;
  std::vector<AssetEntry> entries;
  std::vector<uint8_t> data;

  // Compresses content with Brotli at quality 9 and appends it to data. Each name gets an entry
  // with the same offset and sizes, so aliases serve the same bytes. A first add of n compressed
  // bytes sits at offset 0; the next add starts at offset n.
  void add(std::vector<std::string> names, const std::string& content) {
    // Starts as the encoder's upper bound for the buffer; BrotliEncoderCompress then sets it to
    // the bytes actually written, and only those are appended.
    size_t size = BrotliEncoderMaxCompressedSize(content.size());
    std::vector<uint8_t> packed(size);
    BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                          reinterpret_cast<const uint8_t*>(content.data()), &size, packed.data());
    const auto offset = static_cast<uint32_t>(data.size());
    data.insert(data.end(), packed.begin(), packed.begin() + static_cast<long>(size));
    for (auto& name : names) {
      keys.push_back(std::move(name));
      // The fields after the key are offset, compressed size and original size; the key is filled
      // later by table().
      entries.push_back({"", offset, static_cast<uint32_t>(size), static_cast<uint32_t>(content.size())});
    }
  }
  AssetTable table() {
    // Copies each key into its entry by index, so it must run after the last add.
    for (size_t i = 0; i < entries.size(); ++i) entries[i].key = keys[i];
    return AssetTable{entries, data};
  }
};

// Unknown paths fall back to /index.html as text/html. "/docs" finds "/docs.html" and "/guide/"
// finds "/guide/index.html". %20 is decoded, an encoded backslash (%5C) acts as a slash, and
// undecodable "%FF%FE" falls back to the shell.
TEST(PageRequest, FindsFilesAndFallsBackToThePageShell) {
  TestTable t;
  t.keys.reserve(16);
  t.add({"/index.html"}, "<html>shell</html>");
  t.add({"/assets/index-AbCd_123.js"}, "console.log(1)");
  t.add({"/assets/amber_silk-Xy-12345.jpg", "/wallpapers/amber_silk.jpg"}, std::string("\xff\xd8jpeg", 6));
  t.add({"/docs.html"}, "docs");
  t.add({"/guide/index.html"}, "guide");
  t.add({"/dir name/x.css"}, "body{}");
  const AssetTable table = t.table();

  struct Case {
    const char* path;
    const char* key;
    const char* type;
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/assets/index-AbCd_123.js", "/assets/index-AbCd_123.js", "text/javascript"},
      {"/assets/index-OldHash1.js", "/index.html", "text/html"},
      {"/no/such/file", "/index.html", "text/html"},
      {"/docs", "/docs.html", "text/html"},
      {"/guide/", "/guide/index.html", "text/html"},
      {"/dir%20name/x.css", "/dir name/x.css", "text/css"},
      {"/assets%5Cindex-AbCd_123.js", "/assets/index-AbCd_123.js", "text/javascript"},
      {"/wallpapers/amber_silk.jpg", "/wallpapers/amber_silk.jpg", "image/jpeg"},
      {"/assets/amber_silk-Xy-12345.jpg", "/assets/amber_silk-Xy-12345.jpg", "image/jpeg"},
      {"/%FF%FE", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto page = serve_page(table, c.path);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->key, c.key);
    EXPECT_EQ(page->content_type, c.type);
  }
  EXPECT_EQ(serve_page(table, "/")->bytes, "<html>shell</html>");
  // Both names share one blob, so their bytes must match.
  EXPECT_EQ(serve_page(table, "/wallpapers/amber_silk.jpg")->bytes,
            serve_page(table, "/assets/amber_silk-Xy-12345.jpg")->bytes);
}

TEST(PageRequest, CorruptBlobIsAnErrorNotACrash) {
  const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6};
  // The first entry claims 100 decoded bytes from 6 garbage bytes. The second claims 60 bytes from
  // a 6-byte blob. Both, and an empty table with no shell, must return an error.
  const AssetEntry entries[] = {{"/index.html", 0, 6, 100}, {"/big.js", 0, 60, 10}};
  const AssetTable table{entries, garbage};
  EXPECT_FALSE(serve_page(table, "/"));
  EXPECT_FALSE(serve_page(table, "/big.js"));
  EXPECT_FALSE(serve_page(AssetTable{}, "/"));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(EmbeddedAssets, ServeTheBuiltFrontEnd) {
  const AssetTable& table = embedded_asset_table();
  // A build without the front end has no wallpaper entry, so the test is skipped.
  if (find_asset(table, "/wallpapers/amber_silk.jpg") == nullptr) {
    GTEST_SKIP() << "the front end was not built before this executable (run ./scripts/build)";
  }
  const auto root = serve_page(table, "/");
  const auto shell = serve_page(table, "/index.html");
  ASSERT_TRUE(root && shell);
  EXPECT_EQ(root->bytes, shell->bytes);
  // The shell must hold the app's root element and the dark class.
  EXPECT_NE(root->bytes.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(root->bytes.find("class=\"dark\""), std::string::npos);

  const std::string wallpaper = read_file(std::string(TAVLET_SOURCE_DIR) + "/web/public/wallpapers/amber_silk.jpg");
  const auto by_public_name = serve_page(table, "/wallpapers/amber_silk.jpg");
  ASSERT_TRUE(by_public_name);
  EXPECT_EQ(by_public_name->bytes, wallpaper);
  // The preview's full picture is also bundled under a hashed name, beside the
  // inspector's small swatch of the same stem.
  bool found_hashed = false;
  for (const AssetEntry& entry : table.entries) {
    if (entry.key.starts_with("/assets/amber_silk-") && entry.key.ends_with(".jpg")) {
      const auto served = serve_page(table, entry.key);
      ASSERT_TRUE(served);
      found_hashed = found_hashed || served->bytes == wallpaper;
    }
  }
  EXPECT_TRUE(found_hashed);
  // A stale hashed script name gets the shell as text/html rather than an error.
  EXPECT_EQ(serve_page(table, "/assets/index-ZZZZZZZZ.js")->content_type, "text/html");
}

}  // namespace
}  // namespace tavlet::host
