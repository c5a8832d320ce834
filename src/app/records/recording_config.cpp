#include "app/records/recording_config.h"

#include <array>

namespace tavlet::app {
namespace {

using reader::field;
using reader::FieldRule;
using RC = RecordingConfig;

// Declaration order is the array form's order. The optional fields may be
// left off an array as well as out of an object.
constexpr std::array<reader::Field<RC>, 7> kFields = {
    field<&RC::source_id>("source_id", FieldRule::kRequired),
    field<&RC::mic_device_id>("mic_device_id", FieldRule::kDefaulted),
    field<&RC::system_audio>("system_audio", FieldRule::kRequired),
    field<&RC::webcam_device_id>("webcam_device_id", FieldRule::kDefaulted),
    field<&RC::fps>("fps", FieldRule::kRequired),
    field<&RC::output_path>("output_path", FieldRule::kDefaulted),
    field<&RC::project_name>("project_name", FieldRule::kDefaulted),
};

constexpr reader::RecordLayout<RC> kLayout{"RecordingConfig", kFields};

}  // namespace

Result<RecordingConfig> read_recording_config(const reader::Json& value) {
  return reader::read_record(value, kLayout);
}

}  // namespace tavlet::app
