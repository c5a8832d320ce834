#pragma once
// The sound a session's export holds, for looking at it (the waveform, the
// smart trim): the microphone track and the system-audio track summed with the
// weights the export mixes them with (1.0 and 0.8), in the microphone's layout
// (or the only track's, at its own level). The export's voice chain on the
// microphone and the mix's overall scaling are not applied: the levels stay
// those of the recorded tracks, so a microphone-only session reads as before. A second track of another rate or channel count is
// brought to the first's layout on the fly (linear interpolation, channels
// shared out or averaged). Read in pieces from any frame; nothing is held in
// memory but the piece. One thread at a time; each thread opens its own mix.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "audio/wav_stream.h"

namespace tavlet::audio {

inline constexpr std::string_view kMicTrackName = "mic_track.wav";
inline constexpr std::string_view kSystemTrackName = "system_audio_track.wav";
inline constexpr float kSystemMixWeight = 0.8f;  // the microphone's is 1.0

class SessionMix {
 public:
  // The session's tracks that hold at least one frame (a file of 100 bytes or
  // less counts as no track); nothing when neither does.
  static std::optional<SessionMix> open(const std::filesystem::path& folder);

  uint32_t channels() const { return first_.channels(); }
  uint32_t sample_rate_hz() const { return first_.sample_rate_hz(); }
  // The longer of the two tracks, in the first track's frames.
  uint64_t frame_count() const { return frame_count_; }
  bool has_mic() const { return has_mic_; }
  bool has_system() const { return second_.has_value() || !has_mic_; }
  // The only track, as it is: the smart trim reads its 16-bit values exactly.
  const WavStream* single_track() const { return second_ ? nullptr : &first_; }

  // Up to `count` frames of the mix from frame `first` into `out`
  // (interleaved); returns the frames read.
  uint64_t read(uint64_t first, uint64_t count, std::vector<float>& out) const;

 private:
  SessionMix(WavStream first, std::optional<WavStream> second, bool has_mic);

  WavStream first_;
  std::optional<WavStream> second_;
  bool has_mic_ = false;
  uint64_t frame_count_ = 0;
  mutable std::vector<float> piece_;  // the second track's frames of one read
};

}  // namespace tavlet::audio
