/*
 * Stands in for the platform audio system in tests. Public fields set what the listing,
 * default-input and loopback queries return, and two switches force failures. Opening a stream
 * never succeeds, so code under test reaches only its device-choice and error paths.
 */
#pragma once
// An audio system with one switch per fault that real devices cannot produce
// on demand. Test helper only.
#include <memory>

#include "platform/audio_stream.h"

namespace tavlet::testing_audio {

struct FakeAudioSystem : platform::AudioSystem {
  std::vector<platform::AudioDevice> inputs;
  std::optional<platform::AudioDevice> default_device;
  std::optional<platform::AudioDevice> loopback;
  // Makes only input_devices fail; default_input and default_output_loopback keep returning their
  // fields.
  bool fail_listing = false;
  bool fail_stream = false;

  Result<std::vector<platform::AudioDevice>> input_devices() override {
    if (fail_listing) return fail("listing refused");
    return inputs;
  }
  Result<std::optional<platform::AudioDevice>> default_input() override { return default_device; }
  Result<std::optional<platform::AudioDevice>> default_output_loopback() override { return loopback; }
  Result<std::unique_ptr<platform::AudioInputStream>> open_input_stream(const platform::AudioDevice&,
                                                                        platform::AudioFormat, platform::AudioDataFn,
                                                                        platform::AudioErrorFn) override {
    // Both branches fail; the switch only picks the message.
    if (fail_stream) return fail("device busy");
    return fail("the fake system has no streams");
  }
};

// Builds a device whose channel count and rate default to stereo at 48 kHz.
inline platform::AudioDevice device(std::string id, std::optional<std::string> name, uint32_t channels = 2,
                                    uint32_t rate_hz = 48'000) {
  return {std::move(id), std::move(name), channels, rate_hz};
}

}  // namespace tavlet::testing_audio
