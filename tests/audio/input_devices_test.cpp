/*
 * Checks how the input device list is built and reported. Entries are numbered audio_in_N by their
 * position in the system's listing, and are marked default when their name equals the default
 * device's name. When nothing usable is listed, the list is replaced by one default_mic entry. The
 * table cases run against FakeAudioSystem. The other cases start a private PulseAudio daemon, and
 * are skipped when it cannot start, to check that monitor sources are left out and that adding or
 * removing a source fires the watch callback until the watch is reset.
 */
#include "audio/input_devices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/fake_audio_system.h"
#include "audio/pulse_server.h"

namespace tavlet::audio {
namespace {

using testing_audio::device;
using testing_audio::FakeAudioSystem;

// Compares the whole serialized list as one string, so field order, id numbering and every
// is_default flag are checked at once.
std::string answer(platform::AudioSystem& system) { return to_json(get_audio_input_devices(system)).dump(); }

TEST(AudioInputDevices, NumberingDefaultMarkAndFallback) {
  // The single entry that the empty, failing and nameless cases all expect.
  const std::string fallback =
      R"([{"id":"default_mic","name":"Default Microphone","device_type":"input","is_default":true}])";
  struct Case {
    const char* what;
    std::vector<platform::AudioDevice> inputs;
    std::optional<platform::AudioDevice> default_device;
    bool fail_listing;
    std::string want;
  };
  // In the nameless case the second device is skipped but still counts, so Mic C keeps index 2.
  // Default marking goes by name, so both USB devices are marked although only a is the default
  // device.
  const Case cases[] = {
      {"no capture device", {}, std::nullopt, false, fallback},
      {"listing fails", {device("a", "A")}, device("a", "A"), true, fallback},
      {"no name can be read", {device("a", std::nullopt)}, std::nullopt, false, fallback},
      {"a nameless device keeps its number",
       {device("a", "Mic A"), device("b", std::nullopt), device("c", "Mic C")},
       device("c", "Mic C"),
       false,
       R"([{"id":"audio_in_0","name":"Mic A","device_type":"input","is_default":false},)"
       R"({"id":"audio_in_2","name":"Mic C","device_type":"input","is_default":true}])"},
      {"two devices named like the default are both marked",
       {device("a", "USB"), device("b", "USB")},
       device("a", "USB"),
       false,
       R"([{"id":"audio_in_0","name":"USB","device_type":"input","is_default":true},)"
       R"({"id":"audio_in_1","name":"USB","device_type":"input","is_default":true}])"},
      {"no default device",
       {device("a", "Mic A")},
       std::nullopt,
       false,
       R"([{"id":"audio_in_0","name":"Mic A","device_type":"input","is_default":false}])"},
      {"names compare case-sensitively",
       {device("a", "mic")},
       device("x", "Mic"),
       false,
       R"([{"id":"audio_in_0","name":"mic","device_type":"input","is_default":false}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake for each case, so no setting from one case leaks into the next.
    FakeAudioSystem system;
    system.inputs = c.inputs;
    system.default_device = c.default_device;
    system.fail_listing = c.fail_listing;
    EXPECT_EQ(answer(system), c.want);
  }
}

TEST(AudioInputDevices, RealServerListsMicrophonesButNoMonitors) {
  testing_pulse::PulseServer server({"module-null-sink sink_name=speakers",
                                     "module-null-source source_name=tavlet_null_source"});
  // Skips rather than fails when pulseaudio or pactl are missing or the daemon does not come up.
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();
  // Makes the null source the default, so its entry is the one expected to carry is_default.
  ASSERT_TRUE(server.pactl({"set-default-source", "tavlet_null_source"}));
  auto system = platform::make_audio_system(server.address());
  const auto devices = get_audio_input_devices(*system);
  ASSERT_EQ(devices.size(), 1u) << to_json(devices).dump();
  EXPECT_EQ(devices[0].id, "audio_in_0");
  EXPECT_EQ(devices[0].device_type, "input");
  EXPECT_TRUE(devices[0].is_default);
  // The only entry must not be the speakers sink's monitor source, whose description contains
  // Monitor.
  EXPECT_EQ(devices[0].name.find("Monitor"), std::string::npos) << devices[0].name;

  testing_pulse::PulseServer no_source({"module-null-sink sink_name=speakers"});
  // An ASSERT, not a skip: the first daemon already started here, so a failure to start this one
  // is treated as an error.
  ASSERT_TRUE(no_source.problem().empty()) << no_source.problem();
  auto bare = platform::make_audio_system(no_source.address());
  EXPECT_EQ(get_audio_input_devices(*bare)[0].id, "default_mic") << "only a monitor: the fallback entry";
  // An address nobody listens on also yields the fallback entry rather than an empty list.
  EXPECT_EQ(get_audio_input_devices(*platform::make_audio_system("unix:/nonexistent/socket"))[0].id, "default_mic");
}

TEST(AudioInputDevices, RealServerReportsAMicrophonePluggedInOrRemoved) {
  testing_pulse::PulseServer server({"module-null-sink sink_name=speakers"});
  if (!server.problem().empty()) GTEST_SKIP() << server.problem();
  std::atomic<int> changes{0};
  // The counter is atomic because the callback is run by the audio system rather than by this
  // thread.
  auto watch = platform::make_audio_system(server.address())->watch_input_devices([&changes] { ++changes; });
  ASSERT_TRUE(watch) << watch.error();
  const auto wait_for_change = [&changes](int above) {
    // Polls at most 100 times 50 ms, about 5 s, and tells whether the count rose above the given
    // value.
    for (int i = 0; i < 100 && changes.load() <= above; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return changes.load() > above;
  };

  ASSERT_TRUE(server.pactl({"load-module", "module-null-source", "source_name=late_mic"}));
  ASSERT_TRUE(wait_for_change(0)) << "no report of the new source";
  // Takes the count reached so far rather than assuming one, since loading a source may be
  // reported more than once.
  const int added = changes.load();
  ASSERT_TRUE(server.pactl({"unload-module", "module-null-source"}));
  EXPECT_TRUE(wait_for_change(added)) << "no report of the removed source";

  // Once the watch is gone its callback never runs again.
  watch->reset();
  const int before = changes.load();
  ASSERT_TRUE(server.pactl({"load-module", "module-null-source", "source_name=later_mic"}));
  // A fixed 300 ms wait: any callback still delivered after the reset would show up as a higher
  // count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(changes.load(), before);
}

TEST(AudioInputDevices, ASystemThatCannotWatchSaysSo) {
  testing_audio::FakeAudioSystem system;
  // The fake offers no watching, so the returned result must test false.
  EXPECT_FALSE(system.watch_input_devices([] {}));
}

}  // namespace
}  // namespace tavlet::audio
