/*
 * Reads the looks file embedded as kLooksJson into one Looks value and answers questions from it.
 * parse builds that value in one pass over the JSON, using the small helpers above it to turn
 * colours, stop lists, background layers, shadows and springs into their structs. looks() runs
 * parse on its first call and keeps the result, so every later caller gets the same object.
 * frame_width_for and background_layers both read from that shared value. A key that parse reads
 * with at() and that is absent throws nlohmann's exception out of the first looks() call.
 */
#include "compositor/looks.h"

#include <nlohmann/json.hpp>

namespace tavlet::compositor {

extern const std::string_view kLooksJson;

namespace {

using Json = nlohmann::json;

// A string that css_colour_or cannot read gives the default Rgba{}. A non-string value throws in
// get<std::string>().
Rgba colour(const Json& v) { return css_colour_or(v.get<std::string>(), Rgba{}); }

// Falls back both when the key is absent and when its value is not a number, so "blur": "3" gives
// the fallback.
double number(const Json& object, const char* key, double fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// Each stop is an array [offset, colour]. A stop whose colour does not parse is dropped, so the
// result can be shorter than the list, or empty.
std::vector<ColourStop> stops(const Json& list) {
  std::vector<ColourStop> out;
  for (const Json& stop : list) {
    if (auto c = parse_css_colour(stop.at(1).get<std::string>())) out.push_back({stop.at(0).get<double>(), *c});
  }
  return out;
}

// "diagonal" and "linear" both become Linear, running from (0, 0) to (1, 1) unless coordinates are
// given. Radial needs every one of its keys. Any kind not named here, including an unknown one,
// takes the last branch and must then have x, y and r.
BackgroundLayer layer(const Json& v, double blob_inner_px) {
  BackgroundLayer l;
  const std::string kind = v.at("kind");
  if (kind == "fill") {
    l.kind = BackgroundLayer::Kind::Fill;
    l.colour = colour(v.at("color"));
  } else if (kind == "diagonal" || kind == "linear") {
    l.kind = BackgroundLayer::Kind::Linear;
    l.x0 = number(v, "x0", 0);
    l.y0 = number(v, "y0", 0);
    l.x1 = number(v, "x1", 1);
    l.y1 = number(v, "y1", 1);
    l.stops = stops(v.at("stops"));
  } else if (kind == "radial") {
    l.kind = BackgroundLayer::Kind::Radial;
    l.x0 = v.at("x0");
    l.y0 = v.at("y0");
    l.r0_px = v.at("r0Px");
    l.x1 = v.at("x1");
    l.y1 = v.at("y1");
    l.r1 = v.at("r1");
    l.stops = stops(v.at("stops"));
  } else {  // "blob" and "glow": one centre, from a small inner circle to radius r
    l.kind = BackgroundLayer::Kind::Radial;
    l.x0 = l.x1 = v.at("x");
    l.y0 = l.y1 = v.at("y");
    // The inner circle comes from the file's blobInnerPx unless the layer sets r0Px itself.
    l.r0_px = number(v, "r0Px", blob_inner_px);
    l.r1 = v.at("r");
    if (kind == "blob") {
      // A blob fades from its colour at the centre to transparent black at radius r.
      l.stops = {{0, colour(v.at("color"))}, {1, Rgba{0, 0, 0, 0}}};
    } else {
      l.stops = stops(v.at("stops"));
    }
  }
  return l;
}

std::vector<BackgroundLayer> layers(const Json& list, double blob_inner_px) {
  std::vector<BackgroundLayer> out;
  for (const Json& v : list) out.push_back(layer(v, blob_inner_px));
  return out;
}

ShadowLook shadow(const Json& v) {
  return {colour(v.at("color")), number(v, "blur", 0), number(v, "offsetX", 0), number(v, "offsetY", 0)};
}

SpringConstants spring(const Json& v) {
  return {v.at("mass").get<double>(), v.at("stiffness").get<double>(), v.at("damping").get<double>()};
}

std::string text(const Json& object, const char* key) { return object.at(key).get<std::string>(); }

// CSS font texts of the looks file ("600 13px monospace"): the pixel size.
double font_px(std::string_view font) {
  // Worked example for "600 13px monospace": "px" is at 6, the space before it is at 3, so start
  // is 4 and substr(4, 2) gives "13", which is 13. A text without "px" gives 12, and a non-number
  // before "px" makes std::stod throw.
  const size_t px = font.find("px");
  if (px == std::string_view::npos) return 12;
  size_t start = font.rfind(' ', px);
  start = start == std::string_view::npos ? 0 : start + 1;
  return std::stod(std::string(font.substr(start, px - start)));
}

Looks parse() {
  // Malformed JSON throws here. The assignments below from at() convert through nlohmann's
  // implicit conversions and throw on a wrong type.
  const Json j = Json::parse(kLooksJson);
  Looks L;
  L.canvas_width = j.at("canvas").at("width");
  L.canvas_height = j.at("canvas").at("height");
  // Keys are the ratio texts that frame_width_for looks up.
  for (const auto& [ratio, width] : j.at("aspectRatios").items()) L.aspect_widths[ratio] = width.get<double>();

  const Json& d = j.at("defaults");
  const Json& look = d.at("look");
  LookDefaults& D = L.defaults;
  D.aspect_ratio = text(look, "aspectRatio");
  D.bg_type = text(look, "bgType");
  D.solid_color = text(look, "solidColor");
  D.cursor_style = text(look, "cursorStyle");
  D.click_effect_style = text(look, "clickEffectStyle");
  D.click_effect_color = text(look, "clickEffectColor");
  D.webcam_shape = text(look, "webcamShape");
  D.webcam_border_color = text(look, "webcamBorderColor");
  D.border_radius = look.at("borderRadius");
  D.padding = look.at("padding");
  D.shadow_blur = look.at("shadowBlur");
  D.cursor_size = look.at("cursorSize");
  D.click_effect_size = look.at("clickEffectSize");
  D.click_effect_duration_ms = look.at("clickEffectDurationMs");
  D.webcam_size = look.at("webcamSize");
  D.webcam_x = look.at("webcamPosition").at("x");
  D.webcam_y = look.at("webcamPosition").at("y");
  D.webcam_border_width = look.at("webcamBorderWidth");
  D.taskbar_height = look.at("taskbarHeight");
  D.keyframe_duration_ms = d.at("keyframeDurationMs");
  D.zoom_scale = d.at("zoomScale");
  D.keystroke_show_ms = d.at("keystrokeShowMs");
  const Json& absent = d.at("absent");
  D.absent_bg_type = text(absent, "bgType");
  D.absent_padding = absent.at("padding");
  D.absent_border_radius = absent.at("borderRadius");
  D.absent_shadow_blur = absent.at("shadowBlur");

  const Json& bg = j.at("backgrounds");
  const double inner = bg.at("blobInnerPx");
  L.loading_colour = colour(bg.at("loadingColor"));
  for (const auto& [id, file] : bg.at("wallpapers").items()) L.wallpapers[id] = file.get<std::string>();
  // Each preset id maps to its list of layers. Blob layers without their own r0Px take the shared
  // inner radius.
  for (const auto& [id, list] : bg.at("presets").items()) L.backgrounds[id] = layers(list, inner);
  L.fallback_background = layers(bg.at("fallback"), inner);

  const Json& card = j.at("card");
  L.card_colour = colour(card.at("color"));
  L.card_min_radius = card.at("minRadius");
  for (const Json& s : card.at("shadows"))
    L.card_shadows.push_back({colour(s.at("color")), s.at("blurPerShadowBlur"), s.at("blurAdd"), s.at("blurMin"),
                              s.at("offsetY")});

  const Json& cursors = j.at("cursors");
  const ShadowLook cursor_shadow = shadow(cursors.at("shadow"));
  const Json& shapes = cursors.at("shapes");
  for (const auto& [id, v] : shapes.items()) {
    // A shape with "like" takes its geometry, stroke, width and shadow from the named shape, read
    // as it stands. That shape's own "like" is not followed, and a name that does not exist
    // throws.
    const Json& base = v.contains("like") ? shapes.at(v.at("like").get<std::string>()) : v;
    CursorShapeLook c;
    if (base.contains("points")) {
      for (const Json& p : base.at("points")) c.points.emplace_back(p.at(0).get<double>(), p.at(1).get<double>());
    }
    c.radius = number(base, "radius", 0);
    // Only the fill can be overridden on the shape that uses "like".
    c.fill = colour(v.contains("fill") ? v.at("fill") : base.at("fill"));
    c.has_stroke = base.contains("stroke");
    if (c.has_stroke) c.stroke = colour(base.at("stroke"));
    c.width = number(base, "width", 1);
    // Shapes without a shadow of their own share the common cursor shadow.
    c.shadow = base.contains("shadow") ? shadow(base.at("shadow")) : cursor_shadow;
    L.cursors[id] = c;
  }

  const Json& clicks = j.at("clickEffects");
  L.click_start_radius = clicks.at("startRadius");
  L.click_fade = clicks.at("fade");
  for (const auto& [id, v] : clicks.at("styles").items()) {
    ClickRecipe r;
    if (v.contains("disc"))
      for (const Json& s : v.at("disc")) r.disc.emplace_back(s.at(0).get<double>(), s.at(1).get<double>());
    if (v.contains("strokes")) {
      for (const Json& s : v.at("strokes")) {
        // The colour stays nullopt unless the stroke gives one.
        ClickStrokeLook k{s.at("radius"), s.at("width"), s.at("blur"), std::nullopt};
        if (s.contains("color")) k.colour = colour(s.at("color"));
        r.strokes.push_back(k);
      }
    }
    L.click_effects[id] = r;
  }

  const Json& w = j.at("webcam");
  WebcamLook& W = L.webcam;
  W.squircle_radius = w.at("squircleRadius");
  W.rounded_radius_px = w.at("roundedRadiusPx");
  W.min_radius = w.at("minRadius");
  W.fill = colour(w.at("fill"));
  W.shadow = shadow(w.at("shadow"));
  const Json& fl = w.at("float");
  W.float_shadow = colour(fl.at("shadowColor"));
  W.float_blur_per_side = fl.at("blurPerSide");
  W.float_drop_per_side = fl.at("dropPerSide");
  W.bob_per_side = fl.at("bobPerSide");
  W.bob_min_px = fl.at("bobMinPx");
  W.bob_period_ms = fl.at("bobPeriodMs");
  W.gloss = colour(fl.at("gloss"));
  const Json& ph = w.at("placeholder");
  W.placeholder_from = colour(ph.at("from"));
  W.placeholder_to = colour(ph.at("to"));
  W.placeholder_text_colour = colour(ph.at("textColor"));
  W.placeholder_text = text(ph, "text");
  W.placeholder_font_px = font_px(text(ph, "font"));
  const Json& dodge = w.at("dodge");
  W.dodge_reach_per_side = dodge.at("reachPerSide");
  W.dodge_min_zoom = dodge.at("minZoom");
  W.dodge_opacity = dodge.at("opacity");
  W.dodge_slide_px = dodge.at("slidePx");

  const Json& k = j.at("keystrokes");
  KeystrokeLook& K = L.keystrokes;
  K.font_px = k.at("fontSizePx");
  K.font_weight = k.at("fontWeight");
  K.height = k.at("height");
  K.radius = k.at("radius");
  K.padding_x = k.at("paddingX");
  K.bottom_px = k.at("bottomPx");
  K.stroke_width = k.at("strokeWidth");
  K.fill = colour(k.at("fill"));
  K.stroke = colour(k.at("stroke"));
  K.text = colour(k.at("textColor"));
  K.shadow = shadow(k.at("shadow"));

  const Json& m = j.at("motion");
  MotionLook& M = L.motion;
  M.export_tick_ms = m.at("exportTickMs");
  M.camera_zoom = spring(m.at("cameraZoom"));
  M.camera_center = spring(m.at("cameraCenter"));
  M.cursor_position = spring(m.at("cursorPosition"));
  M.cursor_max_substep_s = m.at("cursorPosition").at("maxSubstepS");
  M.cursor_scale = spring(m.at("cursorScale"));
  M.webcam_opacity = spring(m.at("webcamOpacity"));
  M.webcam_slide = spring(m.at("webcamSlide"));
  M.pulse_scale = m.at("clickPulse").at("scale");
  M.pulse_ms = m.at("clickPulse").at("ms");
  const Json& swell = m.at("speedSwell");
  M.swell_fast = swell.at("fastPxPerS");
  M.swell_slow = swell.at("slowPxPerS");
  M.swell_px_per_scale = swell.at("pxPerSPerScale");
  M.swell_max = swell.at("maxScale");
  M.follow_dead_zone = m.at("follow").at("deadZone");
  M.follow_ramp = m.at("follow").at("rampWidth");
  const Json& typing = m.at("typing");
  M.typing_back_ms = typing.at("backMs");
  M.typing_ahead_ms = typing.at("aheadMs");
  M.typing_back_events = typing.at("backEvents");
  M.typing_ahead_events = typing.at("aheadEvents");
  M.glide_ms = m.at("glideMs");
  M.click_hold_ms = m.at("clickHoldMs");
  M.click_hold_events = m.at("clickHoldEvents");
  M.click_events = m.at("clickEvents");
  return L;
}

}  // namespace

// The function-local static runs parse once, and that initialisation is thread-safe in C++11. If
// parse throws, the static stays uninitialised and the next call tries again.
const Looks& looks() {
  static const Looks parsed = parse();
  return parsed;
}

// An aspect ratio the file does not list gets the full canvas width.
double frame_width_for(std::string_view aspect_ratio) {
  const Looks& L = looks();
  const auto it = L.aspect_widths.find(aspect_ratio);
  return it == L.aspect_widths.end() ? L.canvas_width : it->second;
}

std::vector<BackgroundLayer> background_layers(std::string_view bg_type, std::string_view solid_color,
                                               const std::optional<std::vector<std::string>>& custom_colours) {
  const Looks& L = looks();
  // An empty solid_color, or one that does not parse, gets the default solid colour. If that
  // default does not parse either, the result is Rgba{}.
  if (bg_type == "solid") {
    const Rgba fallback = css_colour_or(L.defaults.solid_color, Rgba{});
    const Rgba c = solid_color.empty() ? fallback : css_colour_or(solid_color, fallback);
    return {BackgroundLayer{.kind = BackgroundLayer::Kind::Fill, .colour = c}};
  }
  // Only the first two colours are used and any others are ignored. With fewer than two colours,
  // "custom" drops through to the preset lookup below.
  if (bg_type == "custom" && custom_colours && custom_colours->size() >= 2) {
    BackgroundLayer l{.kind = BackgroundLayer::Kind::Linear, .x0 = 0, .y0 = 0, .x1 = 1, .y1 = 1};
    // A colour the canvas cannot read leaves its stop out.
    if (auto c = parse_css_colour((*custom_colours)[0])) l.stops.push_back({0, *c});
    // If neither colour parses, the layer has no stops at all.
    if (auto c = parse_css_colour((*custom_colours)[1])) l.stops.push_back({1, *c});
    return {l};
  }
  // An id found neither here nor among the presets, "custom" with too few colours among them, gets
  // the file's fallback layers.
  if (const auto it = L.backgrounds.find(bg_type); it != L.backgrounds.end()) return it->second;
  return L.fallback_background;
}

}  // namespace tavlet::compositor
