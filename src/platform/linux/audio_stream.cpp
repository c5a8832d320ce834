// PulseAudio back end of the audio capture layer: sources are the capture
// devices, a sink's monitor source is its loopback.
#include "platform/audio_stream.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/linux/pulse_loop.h"

namespace tavlet::platform {
namespace {

using pulse::Connection;
using pulse::LoopLock;

// Record fragments of about 10 ms: the server's default (about 2 s) would make
// every buffer arrive far behind the clock.
constexpr pa_usec_t kFragmentUsec = 10'000;
// Buffers are stamped by counting samples from an anchor on the shared clock;
// the anchor moves only when a buffer's measured instant disagrees by more than this
// (clock drift, lost data), so the usual jitter of the timing does not shift
// the audio back and forth.
constexpr int64_t kReanchorNs = 15'000'000;
// A latency figure beyond this is taken as a fault of the timing data, not of
// the device: no source holds its audio back for longer.
constexpr pa_usec_t kMaxLatencyUsec = 10'000'000;

struct SourceQuery {
  pa_threaded_mainloop* loop = nullptr;
  bool failed = false;
  std::vector<AudioDevice> devices;
  std::vector<bool> monitors;
};

AudioDevice device_from(const char* id, const char* name, const pa_sample_spec& spec) {
  AudioDevice device;
  device.id = id != nullptr ? id : "";
  if (name != nullptr) device.name = name;
  device.channels = spec.channels;
  device.sample_rate_hz = spec.rate;
  return device;
}

void on_source_info(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* query = static_cast<SourceQuery*>(userdata);
  if (eol < 0) query->failed = true;
  if (info != nullptr) {
    query->devices.push_back(device_from(info->name, info->description, info->sample_spec));
    query->monitors.push_back(info->monitor_of_sink != PA_INVALID_INDEX);
  }
  if (eol != 0) pa_threaded_mainloop_signal(query->loop, 0);
}

struct SinkQuery {
  pa_threaded_mainloop* loop = nullptr;
  std::optional<AudioDevice> loopback;
};

void on_sink_info(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  auto* query = static_cast<SinkQuery*>(userdata);
  if (info != nullptr && info->monitor_source_name != nullptr) {
    query->loopback = device_from(info->monitor_source_name, info->description, info->sample_spec);
  }
  if (eol != 0) pa_threaded_mainloop_signal(query->loop, 0);
}

struct ServerQuery {
  pa_threaded_mainloop* loop = nullptr;
  std::optional<std::string> default_source;
  std::optional<std::string> default_sink;
};

void on_server_info(pa_context*, const pa_server_info* info, void* userdata) {
  auto* query = static_cast<ServerQuery*>(userdata);
  if (info != nullptr && info->default_source_name != nullptr) query->default_source = info->default_source_name;
  if (info != nullptr && info->default_sink_name != nullptr) query->default_sink = info->default_sink_name;
  pa_threaded_mainloop_signal(query->loop, 0);
}

Result<ServerQuery> query_server(const Connection& c) {
  ServerQuery query{c.loop(), {}, {}};
  if (!pulse::wait_for(c, pa_context_get_server_info(c.context(), on_server_info, &query))) {
    return fail("cannot read the sound server's defaults: {}", c.last_error());
  }
  return query;
}

// Whether the source is a sink's monitor (loop locked by the caller); a
// source that cannot be read counts as none.
bool is_monitor(const Connection& c, const std::string& id) {
  SourceQuery query{c.loop(), false, {}, {}};
  if (!pulse::wait_for(c, pa_context_get_source_info_by_name(c.context(), id.c_str(), on_source_info, &query))) {
    return false;
  }
  return !query.monitors.empty() && query.monitors.front();
}

class PulseInputStream final : public AudioInputStream {
 public:
  PulseInputStream(std::unique_ptr<Connection> connection, AudioDataFn on_data, AudioErrorFn on_error)
      : connection_(std::move(connection)), on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}

  ~PulseInputStream() override {
    // Under the loop lock no callback is running, and none runs after this.
    LoopLock lock(connection_->loop());
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
  }

  // Loop locked by the caller.
  Status connect(const AudioDevice& device, AudioFormat format) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, format.sample_rate_hz, static_cast<uint8_t>(format.channels)};
    if (format.channels == 0 || format.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
      return fail("invalid sample format: {} channels at {} Hz", format.channels, format.sample_rate_hz);
    }
    pa_channel_map map;
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(connection_->context(), "Tavlet recording", &spec, &map);
    if (stream_ == nullptr) return fail("cannot create a record stream: {}", connection_->last_error());
    pa_stream_set_state_callback(stream_, on_state, this);
    pa_stream_set_read_callback(stream_, on_read, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
    // Timing updates keep the latency figure current between the server's
    // reports, so every buffer of a large block gets its own age.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED |
                                                      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    frame_bytes_ = pa_frame_size(&spec);
    device_id_ = device.id;
    monitor_ = is_monitor(*connection_, device.id);
    rate_hz_ = spec.rate;
    if (pa_stream_connect_record(stream_, device.id.c_str(), &attr, flags) < 0) {
      return fail("cannot record from '{}': {}", device.id, connection_->last_error());
    }
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) return ok();
      if (!PA_STREAM_IS_GOOD(state)) return fail("cannot record from '{}': {}", device.id, connection_->last_error());
      pa_threaded_mainloop_wait(connection_->loop());
    }
  }

  // A sink's monitor hands a new stream nothing of what the sink rendered
  // before the stream was there, and a sink that nobody asked for a low
  // latency renders up to two seconds ahead (an idle null sink, a timer-driven
  // hardware sink): the first buffer can come that long after the start here.
  // The recorder therefore starts its streams when the recording is prepared.
  Status start() override {
    LoopLock lock(connection_->loop());
    if (!pulse::wait_for(*connection_, pa_stream_cork(stream_, 0, on_success, connection_->loop()))) {
      return fail("cannot start the record stream: {}", connection_->last_error());
    }
    return ok();
  }

 private:
  static void on_success(pa_stream*, int, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }

  static void on_state(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseInputStream*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) self->was_ready_ = true;
    if (!PA_STREAM_IS_GOOD(state) && self->was_ready_ && !self->reported_failure_) {
      self->reported_failure_ = true;
      self->on_error_(fmt::format("'{}' stopped delivering sound ({})", self->device_id_,
                                  pa_strerror(pa_context_errno(pa_stream_get_context(stream)))));
    }
    pa_threaded_mainloop_signal(self->connection_->loop(), 0);
  }

  static void on_read(pa_stream* stream, size_t, void* userdata) {
    auto* self = static_cast<PulseInputStream*>(userdata);
    for (;;) {
      // The age of the next unread sample: everything queued behind it was
      // captured since, so it is at least that old; and a source that hands
      // over its audio in large blocks (Bluetooth headsets, busy USB devices)
      // held it for a while before the block came, which the server's
      // latency figure says. A sink's monitor is placed by the queue alone:
      // its latency figure carries the sink's rendering lead, which grows and
      // shrinks without saying when the sound plays.
      const uint64_t now = qpc_now_ns();
      const size_t queued = pa_stream_readable_size(stream);
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
      const uint64_t frames = bytes / self->frame_bytes_;
      const uint64_t queued_frames =
          std::max<uint64_t>(queued == static_cast<size_t>(-1) ? 0 : queued / self->frame_bytes_, frames);
      uint64_t age_ns = self->frames_to_ns(queued_frames);
      pa_usec_t latency_usec = 0;
      int negative = 0;
      if (!self->monitor_ && pa_stream_get_latency(stream, &latency_usec, &negative) == 0 && negative == 0) {
        age_ns = std::max<uint64_t>(age_ns, std::min<uint64_t>(latency_usec, kMaxLatencyUsec) * 1000);
      }
      const int64_t measured = static_cast<int64_t>(now) - static_cast<int64_t>(age_ns);
      const uint64_t first_ns = self->stamp(measured);
      // A hole (data == nullptr) carries no samples but takes its time; the
      // recorder's clock fill covers it.
      if (data != nullptr) {
        self->on_data_(std::span<const float>(static_cast<const float*>(data), bytes / sizeof(float)), first_ns);
      }
      self->frames_since_anchor_ += frames;
      pa_stream_drop(stream);
    }
  }

  uint64_t frames_to_ns(uint64_t frames) const {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(frames) * 1'000'000'000u / rate_hz_);
  }

  // The capture instant of the next buffer's first sample: the anchor plus the
  // samples since, re-anchored on the measurement when the two part.
  uint64_t stamp(int64_t measured_ns) {
    const int64_t counted = static_cast<int64_t>(anchor_ns_ + frames_to_ns(frames_since_anchor_));
    if (anchor_ns_ == 0 || std::llabs(measured_ns - counted) > kReanchorNs) {
      anchor_ns_ = static_cast<uint64_t>(std::max<int64_t>(measured_ns, 1));
      frames_since_anchor_ = 0;
      return anchor_ns_;
    }
    return static_cast<uint64_t>(counted);
  }

  std::unique_ptr<Connection> connection_;
  AudioDataFn on_data_;
  AudioErrorFn on_error_;
  pa_stream* stream_ = nullptr;
  std::string device_id_;          // set by connect(), then read-only
  bool monitor_ = false;           // set by connect(), then read-only
  size_t frame_bytes_ = 1;         // set by connect(), then read-only
  uint32_t rate_hz_ = 1;
  uint64_t anchor_ns_ = 0;          // loop thread only: 0 until the first buffer
  uint64_t frames_since_anchor_ = 0;  // loop thread only
  bool was_ready_ = false;        // loop thread only
  bool reported_failure_ = false;  // loop thread only
};

// Its own connection, subscribed to source events: a source added or removed
// calls the callback on the connection's loop thread.
class PulseDeviceWatch final : public AudioDeviceWatch {
 public:
  PulseDeviceWatch(std::unique_ptr<Connection> connection, AudioDevicesChangedFn on_change)
      : connection_(std::move(connection)), on_change_(std::move(on_change)) {}

  // With the loop locked.
  Status subscribe() {
    pa_context_set_subscribe_callback(connection_->context(), on_event, this);
    if (!pulse::wait_for(*connection_, pa_context_subscribe(connection_->context(), PA_SUBSCRIPTION_MASK_SOURCE,
                                                            on_subscribed, connection_->loop()))) {
      return fail("cannot watch the capture devices: {}", connection_->last_error());
    }
    return {};
  }

  ~PulseDeviceWatch() override {
    LoopLock lock(connection_->loop());
    pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
  }

 private:
  static void on_subscribed(pa_context*, int, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }

  static void on_event(pa_context*, pa_subscription_event_type_t type, uint32_t, void* self) {
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A change of a source's volume or state is no new device.
    if (facility != PA_SUBSCRIPTION_EVENT_SOURCE || kind == PA_SUBSCRIPTION_EVENT_CHANGE) return;
    static_cast<PulseDeviceWatch*>(self)->on_change_();
  }

  std::unique_ptr<Connection> connection_;
  AudioDevicesChangedFn on_change_;  // set before subscribing, then read-only
};

class PulseAudioSystem final : public AudioSystem {
 public:
  Result<std::unique_ptr<AudioDeviceWatch>> watch_input_devices(AudioDevicesChangedFn on_change) override {
    auto c = Connection::open(server_);
    if (!c) return std::unexpected(c.error());
    pa_threaded_mainloop* loop = (*c)->loop();
    auto watch = std::make_unique<PulseDeviceWatch>(std::move(*c), std::move(on_change));
    {
      LoopLock lock(loop);
      auto subscribed = watch->subscribe();
      if (!subscribed) return std::unexpected(subscribed.error());
    }
    return std::unique_ptr<AudioDeviceWatch>(std::move(watch));
  }

  explicit PulseAudioSystem(std::optional<std::string> server) : server_(std::move(server)) {}

  Result<std::vector<AudioDevice>> input_devices() override {
    auto c = Connection::open(server_);
    if (!c) return std::unexpected(c.error());
    LoopLock lock((*c)->loop());
    auto all = list_sources(**c);
    if (!all) return std::unexpected(all.error());
    std::vector<AudioDevice> inputs;
    for (size_t i = 0; i < all->devices.size(); ++i) {
      if (!all->monitors[i]) inputs.push_back(std::move(all->devices[i]));
    }
    return inputs;
  }

  Result<std::optional<AudioDevice>> default_input() override {
    auto c = Connection::open(server_);
    if (!c) return std::unexpected(c.error());
    LoopLock lock((*c)->loop());
    auto server = query_server(**c);
    if (!server) return std::unexpected(server.error());
    if (!server->default_source) return std::optional<AudioDevice>{};
    auto all = list_sources(**c);
    if (!all) return std::unexpected(all.error());
    for (size_t i = 0; i < all->devices.size(); ++i) {
      if (all->devices[i].id == *server->default_source && !all->monitors[i]) return all->devices[i];
    }
    return std::optional<AudioDevice>{};
  }

  Result<std::optional<AudioDevice>> default_output_loopback() override {
    auto c = Connection::open(server_);
    if (!c) return std::unexpected(c.error());
    LoopLock lock((*c)->loop());
    auto server = query_server(**c);
    if (!server) return std::unexpected(server.error());
    if (!server->default_sink) return std::optional<AudioDevice>{};
    SinkQuery query{(*c)->loop(), {}};
    pa_operation* op = pa_context_get_sink_info_by_name((*c)->context(), server->default_sink->c_str(), on_sink_info,
                                                        &query);
    if (!pulse::wait_for(**c, op)) return fail("cannot read the default output device: {}", (*c)->last_error());
    return query.loopback;
  }

  Result<std::unique_ptr<AudioInputStream>> open_input_stream(const AudioDevice& device, AudioFormat format,
                                                              AudioDataFn on_data, AudioErrorFn on_error) override {
    auto c = Connection::open(server_);
    if (!c) return std::unexpected(c.error());
    pa_threaded_mainloop* loop = (*c)->loop();
    auto stream = std::make_unique<PulseInputStream>(std::move(*c), std::move(on_data), std::move(on_error));
    {
      LoopLock lock(loop);
      auto connected = stream->connect(device, format);
      if (!connected) return std::unexpected(connected.error());
    }
    return std::unique_ptr<AudioInputStream>(std::move(stream));
  }

 private:
  static Result<SourceQuery> list_sources(const Connection& c) {
    SourceQuery query{c.loop(), false, {}, {}};
    if (!pulse::wait_for(c, pa_context_get_source_info_list(c.context(), on_source_info, &query)) || query.failed) {
      return fail("cannot list the capture devices: {}", c.last_error());
    }
    return query;
  }

  std::optional<std::string> server_;
};

}  // namespace

std::shared_ptr<AudioSystem> make_audio_system(std::optional<std::string> server) {
  return std::make_shared<PulseAudioSystem>(std::move(server));
}

}  // namespace tavlet::platform
