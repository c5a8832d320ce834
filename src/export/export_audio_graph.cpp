/*
 * Builds the audio half of the encoder's filter graph as text. Each track is brought to 48 kHz
 * stereo with a short fade-in. The microphone track may get the enhancement chain, and two tracks
 * are mixed. The cut filter follows, and a limiter ends the chain at the label [a]. The noise and
 * volume settings are clamped to 100 and printed as whole decibels.
 */
#include "export/export_audio_graph.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "export/export_timing.h"

namespace tavlet::exporter {
namespace {

constexpr const char* kPrep =
    "aformat=channel_layouts=stereo:sample_rates=48000,afade=t=in:ss=0:d=0.04";
constexpr const char* kFormat = "aformat=channel_layouts=stereo:sample_rates=48000";

// Whole numbers keep the sign of a negative zero ("-0"), as the gain of 49 gives.
std::string whole_text(float v) {
  // (49 - 50) x 0.4 = -0.4 rounds to -0.0, and casting that to int64 would lose the sign, so it is
  // printed by hand.
  const float r = std::round(v);
  if (r == 0.0f && std::signbit(r)) return "-0";
  return fmt::format("{}", static_cast<int64_t>(r));
}

}  // namespace

std::string noise_reduction_db_text(const OfflineExportConfig& c) {
  // With no setting the value is 20; otherwise it is 12 + 16 x n / 100, so 50 gives 20 and 100 or
  // more gives 28.
  if (!c.noise_reduction) return "20";
  return whole_text(12.0f + 16.0f * float(std::min<uint32_t>(*c.noise_reduction, 100)) / 100.0f);
}

std::string gain_db_text(const OfflineExportConfig& c) {
  if (!c.volume_boost) return "0";
  // For example, 100 gives 20 dB, 0 gives -20 and 75 gives 10.
  return whole_text((float(std::min<uint32_t>(*c.volume_boost, 100)) - 50.0f) * 0.4f);
}

std::string enhancement_chain(const OfflineExportConfig& c) {
  return fmt::format(
      "highpass=f=80,afftdn=nr={}:nf=-38:tn=1,agate=threshold=0.032:ratio=6.0:range=0.005:"
      "attack=10:release=180:detection=rms,equalizer=f=130:width_type=o:width=1.2:g=3.2,"
      "equalizer=f=400:width_type=o:width=1.0:g=-2.5,equalizer=f=3600:width_type=o:width=1.3:"
      "g=3.0,equalizer=f=9000:width_type=h:width=2500:g=1.5,acompressor=threshold=-18dB:"
      "ratio=2.8:attack=15:release=120:makeup=1.5dB,loudnorm=I=-16:TP=-1.5:LRA=9,volume={}dB",
      noise_reduction_db_text(c), gain_db_text(c));
}

std::string audio_cut_filter(const OfflineExportConfig& c) {
  const std::string terms = cut_select_terms(c.cuts, c.in_time_ms);
  // With no cuts there is no filter, so callers can append the result as it is.
  if (terms.empty()) return {};
  // 1 ms frames (48 samples at 48 kHz) so a cut removes what it names and not
  // whole ~100 ms frames around it.
  return fmt::format(",asetnsamples=n=48:p=0,aselect='not({})',asetpts=N/SR/TB", terms);
}

std::string build_audio_graph(const OfflineExportConfig& c, const AudioInputs& audio, int i) {
  if (audio.tracks.empty()) return {};
  // Enhancement is on when the setting is absent.
  const bool enhance = c.enhance_audio.value_or(true);
  const std::string cut = audio_cut_filter(c);
  // With one track, the full chain applies only to the microphone or extra file; a system-only
  // track gets just the gain.
  if (audio.tracks.size() == 1) {
    if (enhance && audio.first_is_mic)
      return fmt::format("[{}:a]{},{},{}{},alimiter=limit=0.97[a]", i, kPrep, enhancement_chain(c),
                         kFormat, cut);
    if (enhance)
      return fmt::format("[{}:a]{},volume={}dB,{}{},alimiter=limit=0.97[a]", i, kPrep,
                         gain_db_text(c), kFormat, cut);
    return fmt::format("[{}:a]{},{}{},alimiter=limit=0.97[a]", i, kPrep, kFormat, cut);
  }
  // With two tracks, input i is the microphone side and input i + 1 is the system sound. Cuts come
  // after the mix, so both tracks lose the same spans.
  const std::string mic = enhance && audio.first_is_mic
                              ? fmt::format("{},{}", kPrep, enhancement_chain(c))
                              : std::string(kPrep);
  return fmt::format(
      "[{}:a]{}[mic];[{}:a]{}[sys];[mic][sys]amix=inputs=2:duration=longest:weights=1.0 0.8{},"
      "{},alimiter=limit=0.97[a]",
      i, mic, i + 1, kPrep, cut, kFormat);
}

}  // namespace tavlet::exporter
