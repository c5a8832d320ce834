/*
 * Builds the application configuration: fixed identity strings, three window definitions in
 * creation order, and the version string parsed into numbers. parse_version accepts exactly three
 * dot-separated integers and nothing after them. generate_context returns an error instead of a
 * configuration when the test switch is set or the version fails to parse, so the string and its
 * parsed form always agree.
 */
#include "host/app_config.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace tavlet::host {
namespace {

Result<SemanticVersion> parse_version(std::string_view text) {
  SemanticVersion version;
  int* parts[] = {&version.major, &version.minor, &version.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    // from_chars fails on empty text or a non-digit start, so "1..2" fails at the second part;
    // "1.2.2" reads 1 and stops at the dot, which the next step skips.
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc{}) return fail("invalid version {}", text);
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return fail("invalid version {}", text);
      ++p;
    }
  }
  // Trailing text after the patch number, as in "1.2.2-x", is refused here rather than ignored.
  if (p != end) return fail("invalid version {}", text);
  return version;
}

}  // namespace

Result<AppConfig> generate_context() {
  if (const char* flag = std::getenv("TAVLET_TEST_FAIL_CONFIG"); flag && std::string_view(flag) == "1") {
    return fail("configuration build failed on request (TAVLET_TEST_FAIL_CONFIG)");
  }
  AppConfig config;
  config.product_name = "Tavlet";
  config.version = "1.2.2";
  config.identifier = "com.tavlet.app";

  WindowDefinition main_window{.label = "main", .page_path = "index.html", .title = "Tavlet",
                               .width = 1280, .height = 800, .centered = true};
  WindowDefinition overlay{.label = "overlay", .page_path = "/", .title = "Tavlet Recorder Bar",
                           .width = 320, .height = 44, .resizable = false, .visible = false,
                           .decorated = false, .transparent = true, .always_on_top = true,
                           .skip_taskbar = true, .shadow = false};
  // Width and height are not set here, so the border window keeps the struct's default size.
  WindowDefinition border{.label = "recording_border", .page_path = "/", .title = "Recording Border",
                          .resizable = false, .visible = false, .decorated = false,
                          .transparent = true, .always_on_top = true, .skip_taskbar = true,
                          .shadow = false};
  // The list order is the creation order the header documents, so main comes first.
  config.windows = {main_window, overlay, border};

  auto version = parse_version(config.version);
  if (!version) return std::unexpected(version.error());
  config.parsed_version = *version;
  config.authors = "Tavlet";
  config.description = "Tavlet - Ultra-Performance Native Screen Recorder & Video Editor";
  return config;
}

}  // namespace tavlet::host
