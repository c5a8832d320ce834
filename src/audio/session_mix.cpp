#include "audio/session_mix.h"

#include <algorithm>
#include <cmath>

namespace tavlet::audio {
namespace {

constexpr uint64_t kNoTrackBytes = 100;

std::optional<WavStream> open_track(const std::filesystem::path& path) {
  const auto size = platform::regular_file_size(path, UINT64_MAX);
  if (!size || *size <= kNoTrackBytes) return std::nullopt;
  auto stream = WavStream::open(path);
  if (!stream || stream->frame_count() == 0) return std::nullopt;
  return std::move(*stream);
}

// Frames of `track` (at its own rate) that cover `frames` frames of the first
// track's rate.
uint64_t frames_at_rate(uint64_t frames, uint32_t from_hz, uint32_t to_hz) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(frames) * to_hz + from_hz - 1) / from_hz);
}

}  // namespace

SessionMix::SessionMix(WavStream first, std::optional<WavStream> second, bool has_mic)
    : first_(std::move(first)), second_(std::move(second)), has_mic_(has_mic) {
  frame_count_ = first_.frame_count();
  if (second_) {
    frame_count_ = std::max(frame_count_, frames_at_rate(second_->frame_count(), second_->sample_rate_hz(),
                                                         first_.sample_rate_hz()));
  }
}

std::optional<SessionMix> SessionMix::open(const std::filesystem::path& folder) {
  auto mic = open_track(folder / kMicTrackName);
  auto system = open_track(folder / kSystemTrackName);
  if (mic) return SessionMix(std::move(*mic), std::move(system), true);
  if (system) return SessionMix(std::move(*system), std::nullopt, false);
  return std::nullopt;
}

uint64_t SessionMix::read(uint64_t first, uint64_t count, std::vector<float>& out) const {
  out.clear();
  if (first >= frame_count_) return 0;
  count = std::min(count, frame_count_ - first);
  const uint32_t channels = first_.channels();
  first_.read(first, count, out);
  // The first track may end before the second: silence there.
  out.resize(static_cast<size_t>(count * channels), 0.0f);
  // A track alone is exported at its own level; mixed, the microphone keeps
  // weight 1.0 and the system audio joins with 0.8.
  if (!second_) return count;

  const WavStream& other = *second_;
  const uint32_t other_channels = other.channels();
  // Which of the other track's channels feed each of ours.
  auto other_value = [&](const float* frame, uint32_t c) {
    if (other_channels == channels) return frame[c];
    if (other_channels == 1) return frame[0];
    if (channels == 1) {
      float sum = 0.0f;
      for (uint32_t k = 0; k < other_channels; ++k) sum += frame[k];
      return sum / static_cast<float>(other_channels);
    }
    return frame[std::min(c, other_channels - 1)];
  };

  if (other.sample_rate_hz() == first_.sample_rate_hz()) {
    const uint64_t got = other.read(first, count, piece_);
    for (uint64_t f = 0; f < got; ++f) {
      const float* frame = piece_.data() + f * other_channels;
      for (uint32_t c = 0; c < channels; ++c) out[f * channels + c] += kSystemMixWeight * other_value(frame, c);
    }
    return count;
  }

  // Another rate: each of our frames at its time in the other track, between
  // the two frames around it.
  const double step = static_cast<double>(other.sample_rate_hz()) / first_.sample_rate_hz();
  const auto origin = static_cast<uint64_t>(std::floor(static_cast<double>(first) * step));
  const uint64_t span = static_cast<uint64_t>(std::ceil(static_cast<double>(count) * step)) + 2;
  const uint64_t got = other.read(origin, span, piece_);
  if (got == 0) return count;
  for (uint64_t f = 0; f < count; ++f) {
    const double position = static_cast<double>(first + f) * step - static_cast<double>(origin);
    const auto i = static_cast<uint64_t>(std::max(0.0, std::floor(position)));
    if (i >= got) break;
    const auto fraction = static_cast<float>(position - static_cast<double>(i));
    const float* here = piece_.data() + i * other_channels;
    const float* next = i + 1 < got ? here + other_channels : here;
    for (uint32_t c = 0; c < channels; ++c) {
      const float value = other_value(here, c) + (other_value(next, c) - other_value(here, c)) * fraction;
      out[f * channels + c] += kSystemMixWeight * value;
    }
  }
  return count;
}

}  // namespace tavlet::audio
