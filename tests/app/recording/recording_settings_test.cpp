// The settings of prepare_recording and start_recording as the pages send
// them, read by the command table: every failure text, and the body does not
// run when reading fails.
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/recording/recording_controller.h"
#include "app/recording/recording_fakes.h"

namespace tavlet::app {
namespace {

using testing::CallLog;
using testing::FakeRecorders;

// Each args text is parsed as a payload and served by the command's row; serving must fail with
// the reader's text for the config key, prefixed by the command's name.
TEST(RecordingSettings, FailureTextsOfBothCommands) {
  struct Case {
    std::string command;
    std::string args;
    std::string error;
  };
  const std::string p = "invalid args `config` for command `prepare_recording`: ";
  const std::string s = "invalid args `config` for command `start_recording`: ";
  // The array cases use the positional form: too short, as 2 or 0 elements, or longer than 7 gives
  // a length error, and a wrongly typed field names the type found and the one expected.
  const Case cases[] = {
      {"prepare_recording", R"({"config":{"source_id":"display_0","system_audio":false,"fps":30,"output_path":null}})",
       p + "invalid type: null, expected a string"},
      {"prepare_recording", R"({"config":{"source_id":"display_0","system_audio":false,"fps":30.0}})",
       p + "invalid type: floating point `30.0`, expected u32"},
      {"prepare_recording", R"({"config":{"source_id":"display_0","system_audio":false,"fps":-1}})",
       p + "invalid value: integer `-1`, expected u32"},
      {"prepare_recording", R"({"config":{"source_id":"display_0","system_audio":false,"fps":4294967296}})",
       p + "invalid value: integer `4294967296`, expected u32"},
      {"prepare_recording", R"({"config":{"sourceId":"display_0","system_audio":false,"fps":30}})",
       p + "missing field `source_id`"},
      {"prepare_recording", R"({"config":{"source_id":"display_0","fps":30}})", p + "missing field `system_audio`"},
      {"prepare_recording", R"({"config":{"source_id":"display_0","system_audio":false}})", p + "missing field `fps`"},
      {"prepare_recording", R"({"config":{"source_id":"display_0","system_audio":"true","fps":30}})",
       p + "invalid type: string \"true\", expected a boolean"},
      {"prepare_recording", R"({"config":{"system_audio":1,"fps":"x"}})",
       p + "invalid type: string \"x\", expected u32"},
      {"prepare_recording", R"({"config":{"mic_device_id":3}})", p + "invalid type: integer `3`, expected a string"},
      {"prepare_recording", R"({"config":["display_0"]})",
       p + "invalid length 2, expected struct RecordingConfig with 7 elements"},
      {"prepare_recording", R"({"config":["display_0",null,true,null,30,"","n",1]})",
       p + "invalid length 8, expected fewer elements in array"},
      {"start_recording", R"({"config":"display_0"})",
       s + "invalid type: string \"display_0\", expected struct RecordingConfig"},
      {"start_recording", R"({"config":{}})", s + "missing field `source_id`"},
      {"start_recording", R"({"config":[]})", s + "invalid length 0, expected struct RecordingConfig with 7 elements"},
      {"start_recording", R"({})", s + "command start_recording missing required key config"},
      {"start_recording", R"({"config":{"source_id":"display_0","system_audio":true,"fps":30,"webcam_device_id":[]}})",
       s + "invalid type: sequence, expected a string"},
  };
  // One controller serves every case: a refused config must leave it idle, so the cases need no
  // reset between them.
  CallLog log;
  auto recorders = std::make_shared<FakeRecorders>(log);
  AppState state;
  state.current_session_dir = std::make_shared<SessionDirCell>();
  RecordingController::Options options;
  // Window steps are dropped unrun; none is expected here.
  options.post_windows = [](WindowSteps) {};
  state.recording = RecordingController::create(recorders, state.current_session_dir, options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRow* row = find_command(c.command);
    ASSERT_NE(row, nullptr);
    // The payload is valid JSON in every case, so only reading the config can fail.
    const auto payload = reader::parse_payload(c.command, c.args, false);
    ASSERT_TRUE(payload) << payload.error();
    const Answer answer = row->serve(CommandCall{state, c.command, *payload, "main"});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
  }
  // Reading failed before the body every time: no recorder was called, no session folder was
  // stored and the phase never left idle.
  EXPECT_TRUE(log.entries().empty());
  EXPECT_FALSE(state.current_session_dir->get());
  EXPECT_EQ(state.recording->phase(), RecordingPhase::kIdle);
}

// The array form may end early: six of the seven fields, with the project name left out, are read
// and the body runs.
TEST(RecordingSettings, ShortFormsReachTheBody) {
  CallLog log;
  auto recorders = std::make_shared<FakeRecorders>(log);
  AppState state;
  state.current_session_dir = std::make_shared<SessionDirCell>();
  RecordingController::Options options;
  options.post_windows = [](WindowSteps) {};
  state.recording = RecordingController::create(recorders, state.current_session_dir, options);
  const auto root = std::filesystem::temp_directory_path() / fmt::format("tavlet_rec_settings_{}", ::getpid());
  // Fields in order: source, mic (null), system audio, webcam (null), fps, output folder.
  const std::string args = fmt::format(R"({{"config":["display_0",null,true,null,30,"{}"]}})", root.string());
  const Answer answer = find_command("prepare_recording")->serve(
      CommandCall{state, "prepare_recording", *reader::parse_payload("prepare_recording", args, false), "main"});
  ASSERT_TRUE(answer) << answer.error();
  // With no project name the session folder's name begins with Recording_.
  EXPECT_TRUE(answer->get<std::string>().starts_with(root.string() + "/Recording_"));
  // Entries 0 and 1 are the region and capture start; the null mic reaches the audio recorder as
  // none.
  EXPECT_EQ(log.entries().at(2), "audio.start none true");
  // The prepared folder is also stored in the shared session cell.
  EXPECT_EQ(state.current_session_dir->get(), answer->get<std::string>());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tavlet::app
