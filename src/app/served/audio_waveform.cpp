#include "app/served/audio_waveform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <list>
#include <mutex>
#include <atomic>
#include <condition_variable>

#include "app/task_pools.h"
#include "audio/session_mix.h"

namespace tavlet::app {
namespace fs = std::filesystem;

namespace {

// A finer stretch than a level bucket reads the tracks, for at most this much
// of the recording (a zoomed-in view shows seconds, not hours).
constexpr double kMaxDirectSpanMs = 10.0 * 60.0 * 1000.0;
constexpr size_t kCachedSessions = 4;
constexpr uint64_t kMaxLevelThreads = 8;

uint64_t frame_at(double ms, uint32_t rate_hz) {
  if (!(ms > 0.0)) return 0;
  return static_cast<uint64_t>(ms * rate_hz / 1000.0);
}

// Mean squares of the buckets [first_bucket, end_bucket) of the mix.
void measure_buckets(const fs::path& folder, uint64_t first_bucket, uint64_t end_bucket, std::span<float> out) {
  auto mix = audio::SessionMix::open(folder);
  if (!mix) return;
  const uint32_t rate = mix->sample_rate_hz();
  const uint32_t channels = mix->channels();
  std::vector<float> piece;
  // About four seconds a read.
  const uint64_t buckets_per_read = 400;
  for (uint64_t bucket = first_bucket; bucket < end_bucket; bucket += buckets_per_read) {
    const uint64_t last = std::min(end_bucket, bucket + buckets_per_read);
    const uint64_t from = frame_at(static_cast<double>(bucket * kLevelBucketMs), rate);
    const uint64_t to = std::min(mix->frame_count(), frame_at(static_cast<double>(last * kLevelBucketMs), rate));
    const uint64_t got = to > from ? mix->read(from, to - from, piece) : 0;
    for (uint64_t b = bucket; b < last; ++b) {
      const uint64_t lo = frame_at(static_cast<double>(b * kLevelBucketMs), rate) - from;
      const uint64_t hi = std::min(got, frame_at(static_cast<double>((b + 1) * kLevelBucketMs), rate) - from);
      double sum = 0.0;
      for (uint64_t i = lo * channels; i < hi * channels; ++i) sum += double{piece[i]} * piece[i];
      out[b - first_bucket] = hi > lo ? static_cast<float>(sum / static_cast<double>((hi - lo) * channels)) : 0.0f;
    }
  }
}

// Sizes and times of the tracks: a summary is kept while they stay the same.
struct TrackIdentity {
  uint64_t size = 0;
  int64_t written = 0;
  bool operator==(const TrackIdentity&) const = default;
};

std::pair<TrackIdentity, TrackIdentity> identity_of(const fs::path& folder) {
  auto one = [](const fs::path& path) {
    std::error_code ec;
    TrackIdentity id;
    id.size = fs::file_size(path, ec);
    if (ec) return TrackIdentity{};
    id.written = fs::last_write_time(path, ec).time_since_epoch().count();
    return id;
  };
  return {one(folder / audio::kMicTrackName), one(folder / audio::kSystemTrackName)};
}

struct CacheEntry {
  fs::path folder;
  std::pair<TrackIdentity, TrackIdentity> identity;
  std::shared_future<std::shared_ptr<const WaveformLevels>> levels;
};

std::mutex g_cache_mutex;
std::list<CacheEntry> g_cache;  // most recent first

// The session's levels, measured by the first caller; callers asking at the
// same time wait for that one measurement.
std::shared_ptr<const WaveformLevels> cached_levels(const fs::path& folder) {
  const auto identity = identity_of(folder);
  std::promise<std::shared_ptr<const WaveformLevels>> promise;
  std::shared_future<std::shared_ptr<const WaveformLevels>> future;
  bool measure_here = false;
  {
    std::lock_guard lock(g_cache_mutex);
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
      if (it->folder != folder) continue;
      if (it->identity == identity) {
        g_cache.splice(g_cache.begin(), g_cache, it);
        future = it->levels;
      } else {
        g_cache.erase(it);
      }
      break;
    }
    if (!future.valid()) {
      future = promise.get_future().share();
      measure_here = true;
      g_cache.push_front({folder, identity, future});
      if (g_cache.size() > kCachedSessions) g_cache.pop_back();
    }
  }
  if (measure_here) {
    auto measured = measure_waveform_levels(folder);
    promise.set_value(measured ? std::make_shared<const WaveformLevels>(std::move(*measured)) : nullptr);
  }
  return future.get();
}

// `count` values for [start_ms, start_ms + count * width_ms) read from the
// tracks, a piece at a time.
std::vector<float> waveform_from_tracks(const audio::SessionMix& mix, double start_ms, double width_ms, uint64_t count) {
  const uint32_t rate = mix.sample_rate_hz();
  const uint32_t channels = mix.channels();
  std::vector<float> values(static_cast<size_t>(count), 0.0f);
  std::vector<float> piece;
  uint64_t piece_from = 0, piece_frames = 0;
  for (uint64_t j = 0; j < count; ++j) {
    if (start_ms + width_ms * static_cast<double>(j + 1) <= 0.0) continue;  // before the recording
    const uint64_t lo = frame_at(start_ms + width_ms * static_cast<double>(j), rate);
    // A stretch narrower than a frame shows the frame it starts in.
    const uint64_t hi = std::min(mix.frame_count(), std::max(lo + 1, frame_at(start_ms + width_ms * static_cast<double>(j + 1), rate)));
    if (lo >= hi) break;
    double sum = 0.0;
    for (uint64_t f = lo; f < hi; ++f) {
      if (f < piece_from || f >= piece_from + piece_frames) {
        piece_from = f;
        piece_frames = mix.read(f, rate, piece);  // a second at a time
        if (piece_frames == 0) break;
      }
      const float* frame = piece.data() + (f - piece_from) * channels;
      for (uint32_t c = 0; c < channels; ++c) sum += double{frame[c]} * frame[c];
    }
    values[j] = waveform_value(sum / static_cast<double>((hi - lo) * channels));
  }
  return values;
}

}  // namespace

float waveform_value(double mean_square) {
  float value = static_cast<float>(std::sqrt(mean_square) * 3.0);
  if (!(value >= kWaveformFloor)) value = kWaveformFloor;
  if (value > 1.0f) value = 1.0f;
  return value;
}

std::optional<WaveformLevels> measure_waveform_levels(const fs::path& folder) {
  const auto mix = audio::SessionMix::open(folder);
  if (!mix) return std::nullopt;
  WaveformLevels levels;
  levels.duration_ms = mix->frame_count() * 1000 / mix->sample_rate_hz();
  const uint64_t buckets = (mix->frame_count() * 1000 / mix->sample_rate_hz() + kLevelBucketMs - 1) / kLevelBucketMs +
                           1;  // the last partial bucket
  levels.mean_square.assign(static_cast<size_t>(buckets), 0.0f);

  // A minute at a time, by this thread and by idle workers of the media pool:
  // a flood of requests never starts threads of its own, and no one waits
  // for a worker that never came (this thread takes what is left).
  struct Shared {
    fs::path folder;
    std::span<float> out;
    uint64_t buckets = 0;
    std::atomic<uint64_t> next{0};
    std::atomic<uint64_t> finished{0};
    std::mutex mutex;
    std::condition_variable all_done;
  };
  constexpr uint64_t kChunk = 6000;
  auto shared = std::make_shared<Shared>();
  shared->folder = folder;
  shared->out = levels.mean_square;
  shared->buckets = buckets;
  const uint64_t chunks = (buckets + kChunk - 1) / kChunk;
  auto work = [](const std::shared_ptr<Shared>& s) {
    const uint64_t total = (s->buckets + kChunk - 1) / kChunk;
    for (uint64_t chunk = s->next++; chunk < total; chunk = s->next++) {
      const uint64_t from = chunk * kChunk;
      const uint64_t to = std::min(s->buckets, from + kChunk);
      measure_buckets(s->folder, from, to, s->out.subspan(from, to - from));
      if (++s->finished == total) {
        std::lock_guard lock(s->mutex);
        s->all_done.notify_all();
      }
    }
  };
  const uint64_t helpers = std::min<uint64_t>(chunks, kMaxLevelThreads) - 1;
  for (uint64_t h = 0; h < helpers; ++h) post_to_pool(TaskPool::kMedia, [shared, work] { work(shared); });
  work(shared);
  std::unique_lock lock(shared->mutex);
  shared->all_done.wait(lock, [&] { return shared->finished.load() == chunks; });
  return levels;
}

std::vector<float> waveform_from_levels(const WaveformLevels& levels, double start_ms, double end_ms, uint64_t count) {
  std::vector<float> values(static_cast<size_t>(count), 0.0f);
  const double width = (end_ms - start_ms) / static_cast<double>(count);
  const double duration = static_cast<double>(levels.duration_ms);
  const auto& ms = levels.mean_square;
  for (uint64_t j = 0; j < count; ++j) {
    const double a = std::max(0.0, start_ms + width * static_cast<double>(j));
    const double b = std::min(duration, start_ms + width * static_cast<double>(j + 1));
    if (!(b > a)) continue;
    // The buckets the stretch overlaps, each weighed by the overlap.
    double sum = 0.0, weight = 0.0;
    const auto first = static_cast<size_t>(a / kLevelBucketMs);
    for (size_t k = first; k < ms.size(); ++k) {
      const double lo = std::max(a, static_cast<double>(k * kLevelBucketMs));
      const double hi = std::min(b, static_cast<double>((k + 1) * kLevelBucketMs));
      if (hi <= lo) break;
      sum += ms[k] * (hi - lo);
      weight += hi - lo;
    }
    if (weight > 0.0) values[j] = waveform_value(sum / weight);
  }
  return values;
}

Result<std::vector<float>> session_waveform(const fs::path& folder, const WaveformRequest& request) {
  if (request.count == 0) return std::vector<float>{};
  if (request.count > kMaxWaveformPeaks) return fail("numPeaks must be at most {}", kMaxWaveformPeaks);
  const double start = request.start_ms.value_or(0.0);
  if (!std::isfinite(start) || (request.end_ms && !std::isfinite(*request.end_ms))) {
    return fail("startMs and endMs must be finite numbers");
  }
  const double width_hint = request.end_ms ? (*request.end_ms - start) / static_cast<double>(request.count) : 0.0;

  // A fine stretch of a short range: straight from the tracks.
  if (request.end_ms && *request.end_ms > start && width_hint < kLevelBucketMs &&
      *request.end_ms - start <= kMaxDirectSpanMs) {
    const auto mix = audio::SessionMix::open(folder);
    if (!mix) return std::vector<float>{};
    return waveform_from_tracks(*mix, start, width_hint, request.count);
  }

  const auto levels = cached_levels(folder);
  if (!levels) return std::vector<float>{};
  const double end = request.end_ms.value_or(static_cast<double>(levels->duration_ms));
  if (!(end > start)) return std::vector<float>(static_cast<size_t>(request.count), 0.0f);
  return waveform_from_levels(*levels, start, end, request.count);
}

}  // namespace tavlet::app
