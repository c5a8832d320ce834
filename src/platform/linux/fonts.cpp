#include "platform/fonts.h"

#include <memory>
#include <mutex>
#include <string>

#include <fontconfig/fontconfig.h>

namespace tavlet::platform {
namespace {

// fontconfig's weight scale for a CSS weight.
int fc_weight(int css) {
  if (css <= 150) return FC_WEIGHT_THIN;
  if (css <= 250) return FC_WEIGHT_EXTRALIGHT;
  if (css <= 350) return FC_WEIGHT_LIGHT;
  if (css <= 450) return FC_WEIGHT_REGULAR;
  if (css <= 550) return FC_WEIGHT_MEDIUM;
  if (css <= 650) return FC_WEIGHT_DEMIBOLD;
  if (css <= 750) return FC_WEIGHT_BOLD;
  if (css <= 850) return FC_WEIGHT_EXTRABOLD;
  return FC_WEIGHT_BLACK;
}

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// fontconfig's configuration is shared and not made for concurrent first use.
std::mutex g_mutex;

}  // namespace

std::optional<std::string> font_file(std::string_view family, int weight) {
  std::lock_guard lock(g_mutex);
  if (!FcInit()) return std::nullopt;
  Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  const std::string name(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, fc_weight(weight));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(file));
}

}  // namespace tavlet::platform
