#pragma once
// AudioRecorder: the microphone and system-audio recorder. Filled in by its subsystem; idle at construction.

namespace tavlet::audio {

class AudioRecorder {
 public:
  AudioRecorder() = default;
};

}  // namespace tavlet::audio
