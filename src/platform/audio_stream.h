#pragma once
// Audio capture devices and record streams (the sound server behind it is the
// platform's; on Linux the PulseAudio client library, which also serves
// PipeWire). 32-bit float samples, interleaved, at the device's own rate and
// channel count.
//
// Threads: an AudioSystem may be used from any thread; each call is
// self-contained. A stream's data and error callbacks run on the stream's own
// capture thread, one call at a time, and never after the stream object is
// destroyed (destruction stops the stream and ends that thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace tavlet::platform {

struct AudioDevice {
  std::string id;                   // the server's name of the source
  std::optional<std::string> name;  // human-readable name; empty when it cannot be read
  uint32_t channels = 0;            // the device's own configuration
  uint32_t sample_rate_hz = 0;
};

struct AudioFormat {
  uint32_t channels = 0;
  uint32_t sample_rate_hz = 0;
};

// One captured buffer of interleaved samples (whole frames) and the instant,
// on the qpc_now_ns clock, at which its first sample was captured: its arrival
// less everything queued behind it, so a backlog read late keeps its own time.
// Consecutive buffers follow one another sample for sample; the instant jumps
// only when the two clocks have drifted apart or data was lost.
using AudioDataFn = std::function<void(std::span<const float> samples, uint64_t first_sample_ns)>;
// The stream or its server connection failed; no more buffers will come.
using AudioErrorFn = std::function<void(const std::string& message)>;

class AudioInputStream {
 public:
  virtual ~AudioInputStream() = default;
  // Starts delivering buffers (about 10 ms each), already captured audio
  // included: the receiver drops what it does not want by its capture instant.
  virtual Status start() = 0;
};

// A subscription to the server's device changes; destroying it ends it (its
// callback never runs after the destructor has returned).
class AudioDeviceWatch {
 public:
  virtual ~AudioDeviceWatch() = default;
};

// A capture device was added or removed. Runs on the watch's own thread; it
// must return quickly and never wait for the GUI thread.
using AudioDevicesChangedFn = std::function<void()>;

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;
  // Watches the capture devices (loopback sources included: the server
  // reports them alike). Systems that cannot watch say so.
  virtual Result<std::unique_ptr<AudioDeviceWatch>> watch_input_devices(AudioDevicesChangedFn on_change) {
    (void)on_change;
    return fail("this audio system reports no device changes");
  }
  // Capture devices in the server's order, loopback (monitor) sources left out.
  virtual Result<std::vector<AudioDevice>> input_devices() = 0;
  // The server's default capture device; nothing when there is none (or the
  // default is a loopback source).
  virtual Result<std::optional<AudioDevice>> default_input() = 0;
  // The loopback source of the default output device: what it plays.
  virtual Result<std::optional<AudioDevice>> default_output_loopback() = 0;
  // Builds a record stream on `device` (not yet started).
  virtual Result<std::unique_ptr<AudioInputStream>> open_input_stream(const AudioDevice& device, AudioFormat format,
                                                                      AudioDataFn on_data,
                                                                      AudioErrorFn on_error) = 0;
};

// The platform's audio system. `server` selects a sound server other than the
// session's default (tests run a private one); nothing means the default.
std::shared_ptr<AudioSystem> make_audio_system(std::optional<std::string> server = std::nullopt);

}  // namespace tavlet::platform
