/*
 * Maps each command name the pages call to its mode, its worker pool and a serve function that
 * turns the raw payload into a call of the command's body. Most serve functions are stamped out
 * from two templates. serve_plain hands a body the state alone. serve_keyed reads the keys listed
 * in one of the ArgList constants into an argument struct and then calls the body with it. Two
 * commands have serve functions written by hand: exit_app, which has no arguments and answers
 * null, and set_window_capture_visibility, which also passes on the calling window's label.
 * find_command is a linear search over the table.
 */
#include "app/command_table.h"

#include <array>
#include <type_traits>

#include "app/commands/app_commands.h"
#include "app/commands/device_commands.h"
#include "app/commands/export_commands.h"
#include "app/commands/file_commands.h"
#include "app/commands/media_commands.h"
#include "app/commands/project_commands.h"
#include "app/commands/recording_commands.h"

namespace tavlet::app {
namespace {

using reader::arg;
using reader::ArgField;

// Keyed arguments of each command, in the order they are taken.
template <class Args, size_t N>
using ArgList = std::array<ArgField<Args>, N>;

// Each entry binds one member of the argument struct to its payload key. This list is read by the
// hand-written serve function below rather than by serve_keyed.
constexpr ArgList<SetWindowCaptureVisibilityArgs, 1> kSetWindowCaptureVisibility = {
    arg<&SetWindowCaptureVisibilityArgs::visible>("visible")};
// numPeaks names reader::read_usize as its reader; every other field here names none.
constexpr ArgList<GetAudioWaveformArgs, 4> kGetAudioWaveform = {
    arg<&GetAudioWaveformArgs::dir_path>("dirPath"),
    arg<&GetAudioWaveformArgs::num_peaks, reader::read_usize>("numPeaks"),
    arg<&GetAudioWaveformArgs::start_ms>("startMs"), arg<&GetAudioWaveformArgs::end_ms>("endMs")};
constexpr ArgList<GetAudioLevelsArgs, 2> kGetAudioLevels = {
    arg<&GetAudioLevelsArgs::mic_device_id>("micDeviceId"),
    arg<&GetAudioLevelsArgs::system_audio>("systemAudio")};
constexpr ArgList<GetVideoDurationArgs, 1> kGetVideoDuration = {
    arg<&GetVideoDurationArgs::video_path>("videoPath")};
// Eight keys read in this order, so when several are bad, silenceThresholdDb is reported before
// minSilenceDurationMs, and so on down the list.
constexpr ArgList<RunSmartTrimArgs, 8> kRunSmartTrim = {
    arg<&RunSmartTrimArgs::dir_path>("dirPath"),
    arg<&RunSmartTrimArgs::silence_threshold_db>("silenceThresholdDb"),
    arg<&RunSmartTrimArgs::min_silence_duration_ms>("minSilenceDurationMs"),
    arg<&RunSmartTrimArgs::padding_before_ms>("paddingBeforeMs"),
    arg<&RunSmartTrimArgs::padding_after_ms>("paddingAfterMs"),
    arg<&RunSmartTrimArgs::mouse_speed_threshold_px_per_sec>("mouseSpeedThresholdPxPerSec"),
    arg<&RunSmartTrimArgs::acceleration_factor>("accelerationFactor"),
    arg<&RunSmartTrimArgs::cut_active_mouse_silence>("cutActiveMouseSilence")};
constexpr ArgList<PrepareExportKeyframesArgs, 1> kPrepareExportKeyframes = {
    arg<&PrepareExportKeyframesArgs::session_dir>("sessionDir")};
constexpr ArgList<CleanupExportKeyframesArgs, 1> kCleanupExportKeyframes = {
    arg<&CleanupExportKeyframesArgs::session_dir>("sessionDir")};
// The whole export setting arrives under the single key "config"; the two export commands and the
// two recording commands below read it the same way.
constexpr ArgList<StartOfflineExportArgs, 1> kStartOfflineExport = {
    arg<&StartOfflineExportArgs::config>("config")};
constexpr ArgList<ExportVideoSessionArgs, 1> kExportVideoSession = {
    arg<&ExportVideoSessionArgs::config>("config")};
constexpr ArgList<PrepareRecordingArgs, 1> kPrepareRecording = {
    arg<&PrepareRecordingArgs::config>("config")};
constexpr ArgList<StartRecordingArgs, 1> kStartRecording = {
    arg<&StartRecordingArgs::config>("config")};
constexpr ArgList<GetTrackingEventsArgs, 1> kGetTrackingEvents = {
    arg<&GetTrackingEventsArgs::dir_path>("dirPath")};
// The file's target and its contents are two separate keys, read path first.
constexpr ArgList<WriteBinaryFileArgs, 2> kWriteBinaryFile = {
    arg<&WriteBinaryFileArgs::path>("path"), arg<&WriteBinaryFileArgs::data>("data")};
constexpr ArgList<LogNleAppendArgs, 1> kLogNleAppend = {arg<&LogNleAppendArgs::msg>("msg")};
constexpr ArgList<SaveProjectDataArgs, 2> kSaveProjectData = {
    arg<&SaveProjectDataArgs::project_path>("projectPath"),
    arg<&SaveProjectDataArgs::project_json>("projectJson")};
constexpr ArgList<LoadProjectDataArgs, 1> kLoadProjectData = {
    arg<&LoadProjectDataArgs::project_path>("projectPath")};
constexpr ArgList<OpenRecordingAfreshArgs, 1> kOpenRecordingAfresh = {
    arg<&OpenRecordingAfreshArgs::project_path>("projectPath")};
// The commands from here down all take two or fewer keys, each a path or name string stored into
// its struct member.
constexpr ArgList<DuplicateProjectArgs, 2> kDuplicateProject = {
    arg<&DuplicateProjectArgs::source_dir>("sourceDir"),
    arg<&DuplicateProjectArgs::new_name>("newName")};
constexpr ArgList<DeleteProjectSessionArgs, 1> kDeleteProjectSession = {
    arg<&DeleteProjectSessionArgs::session_dir>("sessionDir")};
constexpr ArgList<RevealProjectInExplorerArgs, 1> kRevealProjectInExplorer = {
    arg<&RevealProjectInExplorerArgs::path>("path")};
constexpr ArgList<AppendImportedVideoArgs, 2> kAppendImportedVideo = {
    arg<&AppendImportedVideoArgs::target_dir>("targetDir"),
    arg<&AppendImportedVideoArgs::video_path>("videoPath")};
constexpr ArgList<AppendRecordedSessionArgs, 2> kAppendRecordedSession = {
    arg<&AppendRecordedSessionArgs::target_dir>("targetDir"),
    arg<&AppendRecordedSessionArgs::source_dir>("sourceDir")};

// A command without keyed arguments: members of the payload are ignored.
template <Answer (*Body)(AppState&)>
Answer serve_plain(const CommandCall& call) {
  // The payload is never read here, so extra or unknown keys in it are not an error.
  return Body(call.state);
}

// Takes the keyed arguments, then runs the body; the first argument that
// cannot be taken is the answer and the body does not run.
template <class Field> struct ArgsOf;
// The primary template is declared but never defined, so a Fields list whose element type is not
// some ArgField<Args> fails to compile. For an ArgField<Args> element, this specialization yields
// the Args struct, which lets serve_keyed find its argument type from the table constant alone.
template <class Args> struct ArgsOf<ArgField<Args>> { using type = Args; };

// Fields binds by reference to one of the namespace-scope constexpr arrays above, and Body is the
// command function, so each table row gets its own instantiation.
template <const auto& Fields, auto Body>
Answer serve_keyed(const CommandCall& call) {
  using Args = typename ArgsOf<typename std::remove_cvref_t<decltype(Fields)>::value_type>::type;
  auto args = reader::read_args<Args>(call.command, call.payload, Fields);
  // The read error is moved out unchanged as the answer, so the page sees the reader's message,
  // and the body never runs on a partly read struct.
  if (!args) return std::unexpected(std::move(args.error()));
  return Body(call.state, *args);
}

// The row for exit_app is marked kNoAnswer; a null answer is returned only if call_exit_handler
// comes back.
Answer serve_exit_app(const CommandCall& call) {
  cmd_exit_app(call.state);
  return nullptr;
}

Answer serve_set_window_capture_visibility(const CommandCall& call) {
  // The same read as serve_keyed does, written out by hand because the body also takes the
  // caller's window.
  auto args = reader::read_args<SetWindowCaptureVisibilityArgs>(call.command, call.payload,
                                                                kSetWindowCaptureVisibility);
  if (!args) return std::unexpected(std::move(args.error()));
  // call.window_label is only a view, so it is copied into the owned string that CallingWindow
  // holds before the body runs.
  return cmd_set_window_capture_visibility(call.state, CallingWindow{std::string(call.window_label)},
                                           *args);
}

// Short names that keep the table rows on one line each.
constexpr CommandMode kSync = CommandMode::kSync;
constexpr CommandMode kAsync = CommandMode::kAsync;

// Table order; lookups compare only rows of the name's length.
// Bodies that read whole media files or documents, wait for FFmpeg/ffprobe or
// write whole documents and sessions (the waveform, the duration probe, the
// smart trim, the keyframe proxy, the tracking events, the project load, save
// and duplicate) run on a worker so the windows, the recorder bar included,
// stay responsive; the page still awaits exactly one answer. A load waits for
// the saves sent before it.
constexpr std::array<CommandRow, 33> kTable = {{
    {"exit_app", CommandMode::kNoAnswer, &serve_exit_app},
    {"get_app_status", kSync, &serve_plain<cmd_get_app_status>},
    {"set_window_capture_visibility", kSync, &serve_set_window_capture_visibility},
    {"get_audio_waveform", kAsync, &serve_keyed<kGetAudioWaveform, cmd_get_audio_waveform>, TaskPool::kMedia},
    {"get_video_duration_cmd", kAsync, &serve_keyed<kGetVideoDuration, cmd_get_video_duration_cmd>, TaskPool::kMedia},
    {"run_smart_trim", kAsync, &serve_keyed<kRunSmartTrim, cmd_run_smart_trim>, TaskPool::kMedia},
    {"cancel_offline_export", kSync, &serve_plain<cmd_cancel_offline_export>},
    {"prepare_export_keyframes", kAsync, &serve_keyed<kPrepareExportKeyframes, cmd_prepare_export_keyframes>, TaskPool::kLong},
    {"cleanup_export_keyframes", kSync, &serve_keyed<kCleanupExportKeyframes, cmd_cleanup_export_keyframes>},
    {"start_offline_export", kAsync, &serve_keyed<kStartOfflineExport, cmd_start_offline_export>, TaskPool::kLong},
    {"export_video_session", kAsync, &serve_keyed<kExportVideoSession, cmd_export_video_session>, TaskPool::kLong},
    {"prepare_recording", kAsync, &serve_keyed<kPrepareRecording, cmd_prepare_recording>, TaskPool::kRecording},
    {"start_recording", kAsync, &serve_keyed<kStartRecording, cmd_start_recording>, TaskPool::kRecording},
    {"stop_recording", kSync, &serve_plain<cmd_stop_recording>},
    {"pause_recording", kSync, &serve_plain<cmd_pause_recording>},
    {"resume_recording", kSync, &serve_plain<cmd_resume_recording>},
    {"get_capture_sources", kSync, &serve_plain<cmd_get_capture_sources>},
    {"get_audio_input_devices", kSync, &serve_plain<cmd_get_audio_input_devices>},
    {"get_webcam_devices", kSync, &serve_plain<cmd_get_webcam_devices>},
    {"get_audio_levels", kSync, &serve_keyed<kGetAudioLevels, cmd_get_audio_levels>},
    {"get_tracking_events", kAsync, &serve_keyed<kGetTrackingEvents, cmd_get_tracking_events>, TaskPool::kMedia},
    {"write_binary_file", kSync, &serve_keyed<kWriteBinaryFile, cmd_write_binary_file>},
    {"log_nle_append", kSync, &serve_keyed<kLogNleAppend, cmd_log_nle_append>},
    {"save_project_data", kAsync, &serve_keyed<kSaveProjectData, cmd_save_project_data>, TaskPool::kDocuments},
    {"load_project_data", kAsync, &serve_keyed<kLoadProjectData, cmd_load_project_data>, TaskPool::kDocuments},
    {"open_recording_afresh", kAsync, &serve_keyed<kOpenRecordingAfresh, cmd_open_recording_afresh>, TaskPool::kDocuments},
    {"duplicate_project", kAsync, &serve_keyed<kDuplicateProject, cmd_duplicate_project>, TaskPool::kLong},
    {"delete_project_session", kSync, &serve_keyed<kDeleteProjectSession, cmd_delete_project_session>},
    {"reveal_project_in_explorer", kSync, &serve_keyed<kRevealProjectInExplorer, cmd_reveal_project_in_explorer>},
    {"list_recent_projects", kAsync, &serve_plain<cmd_list_recent_projects>, TaskPool::kMedia},
    {"append_imported_video", kAsync, &serve_keyed<kAppendImportedVideo, cmd_append_imported_video>, TaskPool::kLong},
    {"append_recorded_session", kAsync, &serve_keyed<kAppendRecordedSession, cmd_append_recorded_session>, TaskPool::kLong},
    {"take_recording_notices", kAsync, &serve_plain<cmd_take_recording_notices>, TaskPool::kMedia},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole process and lists rows in table
// order.
std::span<const CommandRow> command_table() { return kTable; }

// A linear search that returns the first row whose name matches. With duplicate names, the later
// row could never be found.
const CommandRow* find_command(std::string_view name) {
  for (const auto& row : kTable) {
    // The length test runs first, so a name such as "exit_app" (8 bytes) is compared byte by byte
    // only with other 8-byte names.
    if (row.name.size() == name.size() && row.name == name) return &row;
  }
  // This also covers the empty name, since no row has one.
  return nullptr;
}

}  // namespace tavlet::app
