/*
 * Checks the ffmpeg audio filter text built from an export config. It covers the dB numbers
 * derived from the noise-reduction and volume settings, the enhancement chain, and the graph
 * shapes for zero, one or two tracks. It also checks how cuts turn into a sample-level select.
 * Each track is first brought to stereo at 48 kHz with a 40 ms fade-in, and each graph ends in one
 * format step and a limiter labelled [a].
 */
#include "export/export_audio_graph.h"

#include <gtest/gtest.h>

namespace tavlet::exporter {
namespace {

const std::string kPrep = "aformat=channel_layouts=stereo:sample_rates=48000,afade=t=in:ss=0:d=0.04";
const std::string kFmt = "aformat=channel_layouts=stereo:sample_rates=48000";

TEST(ExportAudioGraph, DerivedNumbers) {
  // Absent gives the same 20 as 50. The points fit 12 plus 0.16 per unit, so 0 gives 12 and 100
  // gives 28. Values above 100 stay at 28.
  const std::pair<std::optional<uint32_t>, const char*> nr[] = {
      {std::nullopt, "20"}, {0, "12"}, {50, "20"}, {100, "28"}, {5000, "28"}};
  for (auto [value, want] : nr) {
    OfflineExportConfig c;
    c.noise_reduction = value;
    EXPECT_EQ(noise_reduction_db_text(c), want);
  }
  // The points fit a linear map of 0..100 onto -20..20 dB, clamped above, so 48 gives -0.8 shown
  // as -1. 49 gives -0.4, which is shown as -0 with the sign kept, and absent means no change.
  const std::pair<std::optional<uint32_t>, const char*> gain[] = {
      {std::nullopt, "0"}, {0, "-20"}, {100, "20"}, {700, "20"}, {48, "-1"}, {49, "-0"}, {50, "0"}};
  for (auto [value, want] : gain) {
    OfflineExportConfig c;
    c.volume_boost = value;
    EXPECT_EQ(gain_db_text(c), want) << (value ? *value : -1);
  }
}

TEST(ExportAudioGraph, GraphForms) {
  OfflineExportConfig c;
  const std::string chain = enhancement_chain(c);
  // The default chain has noise reduction at the 20 dB that an absent setting gives, and the
  // default gain of 0dB.
  EXPECT_EQ(chain.substr(0, 39), "highpass=f=80,afftdn=nr=20:nf=-38:tn=1,");
  EXPECT_TRUE(chain.ends_with("loudnorm=I=-16:TP=-1.5:LRA=9,volume=0dB"));

  // first is the ffmpeg input index of the first audio track, and mic says whether the first track
  // is the microphone.
  struct Case { const char* name; size_t tracks; bool mic; std::optional<bool> enhance; int first; std::string want; };
  // An absent enhance setting counts as enhanced. The full chain goes only on a microphone track.
  // A lone non-microphone track gets only the volume step, and enhance false gets neither.
  const Case cases[] = {
      {"none", 0, false, std::nullopt, 1, ""},
      {"mic enhanced", 1, true, std::nullopt, 1,
       "[1:a]" + kPrep + "," + chain + "," + kFmt + ",alimiter=limit=0.97[a]"},
      {"video audio gain only", 1, false, true, 2,
       "[2:a]" + kPrep + ",volume=0dB," + kFmt + ",alimiter=limit=0.97[a]"},
      {"plain", 1, true, false, 1, "[1:a]" + kPrep + "," + kFmt + ",alimiter=limit=0.97[a]"},
      {"mix enhanced", 2, true, std::nullopt, 2,
       "[2:a]" + kPrep + "," + chain + "[mic];[3:a]" + kPrep +
           "[sys];[mic][sys]amix=inputs=2:duration=longest:weights=1.0 0.8," + kFmt +
           ",alimiter=limit=0.97[a]"},
      {"mix plain", 2, true, false, 1,
       "[1:a]" + kPrep + "[mic];[2:a]" + kPrep +
           "[sys];[mic][sys]amix=inputs=2:duration=longest:weights=1.0 0.8," + kFmt +
           ",alimiter=limit=0.97[a]"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OfflineExportConfig cfg;
    cfg.enhance_audio = k.enhance;
    // Only the number of paths matters to the graph text, not their names.
    AudioInputs in{std::vector<std::string>(k.tracks, "/a.wav"), k.mic};
    EXPECT_EQ(build_audio_graph(cfg, in, k.first), k.want);
  }
}

TEST(ExportAudioGraph, CutsAreSampleAccurateAndHalfOpen) {
  OfflineExportConfig c;
  c.in_time_ms = 1000;
  // With in at 1000 ms, the cut at 500..800 lies wholly before the export and is dropped. The cut
  // at 1500..2000 shifts to 0.500..1.000 s.
  c.cuts = std::vector<CutRegion>{{500, 800}, {1500, 2000}};
  // 48 samples at 48 kHz make 1 ms frames for aselect to keep or drop. gte/lt make each cut
  // include its start and exclude its end, and asetpts renumbers what remains.
  const std::string want =
      ",asetnsamples=n=48:p=0,aselect='not(gte(t,0.500)*lt(t,1.000))',asetpts=N/SR/TB";
  EXPECT_EQ(audio_cut_filter(c), want);
  c.enhance_audio = false;
  // In the mixed graph the cut filter sits after amix and before the format step.
  EXPECT_EQ(build_audio_graph(c, {{"/a.wav", "/b.wav"}, true}, 1),
            "[1:a]" + kPrep + "[mic];[2:a]" + kPrep +
                "[sys];[mic][sys]amix=inputs=2:duration=longest:weights=1.0 0.8" + want + "," +
                kFmt + ",alimiter=limit=0.97[a]");
}

}  // namespace
}  // namespace tavlet::exporter
