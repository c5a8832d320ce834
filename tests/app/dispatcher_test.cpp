#include "app/dispatcher.h"

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/command_table.h"

namespace tavlet::app {
namespace {

using namespace std::chrono_literals;

// What the page would receive: "ok:<json>" or "err:<text>"; "none" while unanswered.
struct Reply {
  int answers = 0;
  std::string text = "none";
};

class DispatcherTest : public ::testing::Test {
 protected:
  AppState state = make_app_state();

  // Sends one request and waits (briefly) for an asynchronous answer.
  std::string call(std::string command, std::string args_json, bool bytes = false,
                   std::string window = "main") {
    auto reply = std::make_shared<Reply>();
    auto promise = std::make_shared<std::promise<void>>();
    auto done = promise->get_future();
    dispatch(state, CommandRequest{std::move(command), std::move(args_json), bytes, std::move(window)},
             [reply, promise](Result<std::string> answer) {
               reply->text = answer ? "ok:" + *answer : "err:" + answer.error();
               if (++reply->answers == 1) promise->set_value();
             });
    if (done.wait_for(5s) != std::future_status::ready) return "none";
    std::this_thread::sleep_for(5ms);  // a second answer would show up here
    EXPECT_EQ(reply->answers, 1);
    return reply->text;
  }
};

TEST_F(DispatcherTest, RecognisesNamesByteForByte) {
  const struct {
    const char* command;
    const char* reply;
  } cases[] = {
      {"Exit_app", "err:Command Exit_app not found"},
      {"exit_app ", "err:Command exit_app  not found"},
      {"exit", "err:Command exit not found"},
      {"GET_APP_STATUS", "err:Command GET_APP_STATUS not found"},
      {" get_app_status", "err:Command  get_app_status not found"},
      {"", "err:Command  not found"},
      {"get_app_status",
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(call(c.command, "{}"), c.reply);
  }
}

TEST_F(DispatcherTest, TakesKeyedArgumentsWithTheFrameworkTexts) {
  const struct {
    const char* command;
    const char* args;
    bool bytes;
    const char* reply;
  } cases[] = {
      // Missing key, also when the payload is not an object.
      {"prepare_export_keyframes", "{}", false,
       "err:invalid args `sessionDir` for command `prepare_export_keyframes`: command "
       "prepare_export_keyframes missing required key sessionDir"},
      {"prepare_export_keyframes", R"(["C:/s"])", false,
       "err:invalid args `sessionDir` for command `prepare_export_keyframes`: command "
       "prepare_export_keyframes missing required key sessionDir"},
      {"prepare_export_keyframes", R"({"SessionDir":"C:/s"})", false,
       "err:invalid args `sessionDir` for command `prepare_export_keyframes`: command "
       "prepare_export_keyframes missing required key sessionDir"},
      // Wrong type: the reader's description.
      {"set_window_capture_visibility", R"({"visible":"false"})", false,
       "err:invalid args `visible` for command `set_window_capture_visibility`: invalid type: "
       R"(string "false", expected a boolean)"},
      {"get_audio_waveform", R"({"numPeaks":-5})", false,
       "err:invalid args `numPeaks` for command `get_audio_waveform`: invalid value: integer `-5`, "
       "expected usize"},
      {"get_audio_waveform", R"({"numPeaks":120.0})", false,
       "err:invalid args `numPeaks` for command `get_audio_waveform`: invalid type: floating point "
       "`120.0`, expected usize"},
      {"log_nle_append", R"({"msg":null})", false,
       "err:invalid args `msg` for command `log_nle_append`: invalid type: null, expected a string"},
      {"write_binary_file", R"({"path":"/tmp/x","data":[0,256]})", false,
       "err:invalid args `data` for command `write_binary_file`: invalid value: integer `256`, "
       "expected u8"},
      // Arguments are taken in table order: the first bad one is reported.
      {"save_project_data", R"({"projectJson":1})", false,
       "err:invalid args `projectPath` for command `save_project_data`: command save_project_data "
       "missing required key projectPath"},
      {"run_smart_trim", R"({"silenceThresholdDb":"x","dirPath":3})", false,
       "err:invalid args `dirPath` for command `run_smart_trim`: invalid type: integer `3`, expected "
       "a string"},
      // Records inside arguments.
      {"prepare_recording", R"({"config":{"source_id":"display_0","system_audio":false,"fps":30.0}})",
       false,
       "err:invalid args `config` for command `prepare_recording`: invalid type: floating point "
       "`30.0`, expected u32"},
      {"start_recording", "{}", false,
       "err:invalid args `config` for command `start_recording`: command start_recording missing "
       "required key config"},
      // A raw byte payload carries no keyed argument.
      {"log_nle_append", "", true,
       "err:invalid args `msg` for command `log_nle_append`: command log_nle_append expected a value "
       "for key msg but the IPC call used a bytes payload"},
      {"get_tracking_events", "", true,
       "err:invalid args `dirPath` for command `get_tracking_events`: command get_tracking_events "
       "expected a value for key dirPath but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(call(c.command, c.args, c.bytes), c.reply);
  }
}

TEST_F(DispatcherTest, BodiesRunOnceArgumentsAreTaken) {
  // Null and absent optional keys both count as not given; members no argument
  // names are ignored. The bodies here only read and fail on the missing
  // folder, so whatever they answer, it is not an argument failure.
  const struct {
    const char* command;
    const char* args;
  } reaching_the_body[] = {
      {"get_audio_waveform", R"({"dirPath":null,"numPeaks":null})"},
      {"get_audio_waveform", R"({"dirPath":"/nonexistent/tavlet-session","numPeaks":7,"zoom":2})"},
      {"run_smart_trim", R"({"dirPath":"/nonexistent/tavlet-session","minSilenceDurationMs":250,
                            "silenceThresholdDb":-38,"cutActiveMouseSilence":null,"unknown":[1,2]})"},
      {"duplicate_project", R"({"sourceDir":"/nonexistent/tavlet-session","newName":null})"},
      {"get_tracking_events", R"({"dirPath":null})"},
  };
  for (const auto& c : reaching_the_body) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const std::string reply = call(c.command, c.args);
    EXPECT_NE(reply, "none");
    EXPECT_FALSE(reply.starts_with("err:invalid args")) << reply;
  }

  const struct {
    const char* command;
    const char* args;
    bool bytes;
    const char* reply;
  } answered[] = {
      {"get_app_status", R"({"verbose":true,"x":[1]})", false,
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2"})"},
      {"get_app_status", "", true,
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2"})"},
      {"get_app_status", "not json", false,
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2"})"},
      {"log_nle_append", R"({"msg":"opened session","level":3})", false, "ok:null"},
      // An empty folder text is used as given (no fallback): nothing to read there.
      {"get_audio_waveform", R"({"dirPath":"","numPeaks":null})", false, "ok:[]"},
  };
  for (const auto& c : answered) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(call(c.command, c.args, c.bytes), c.reply);
  }
}

TEST_F(DispatcherTest, TableHoldsTheThirtyCommandsWithTheirModes) {
  // Answered from a worker: the seven long-running commands, and the bodies
  // that read whole media files or wait for FFmpeg/ffprobe, so the windows
  // stay responsive while the page awaits its one answer.
  const std::set<std::string_view> worker_commands = {
      "prepare_recording",      "start_recording",         "start_offline_export",
      "export_video_session",   "list_recent_projects",    "append_imported_video",
      "append_recorded_session", "get_audio_waveform",     "get_video_duration_cmd",
      "prepare_export_keyframes"};
  std::set<std::string_view> names;
  for (const auto& row : command_table()) {
    SCOPED_TRACE(row.name);
    names.insert(row.name);
    EXPECT_EQ(find_command(row.name), &row);
    const CommandMode expected = row.name == "exit_app"               ? CommandMode::kNoAnswer
                                 : worker_commands.contains(row.name) ? CommandMode::kAsync
                                                                      : CommandMode::kSync;
    EXPECT_EQ(row.mode, expected);
  }
  EXPECT_EQ(names.size(), 30u);
}

TEST_F(DispatcherTest, AsynchronousCommandsAnswerFromAnotherThread) {
  auto answered_on = std::make_shared<std::promise<std::thread::id>>();
  auto future = answered_on->get_future();
  // Arguments of an asynchronous command are taken on the worker too.
  const Handled handled = dispatch(state, CommandRequest{"append_imported_video", "{}", false, "main"},
                                   [answered_on](Result<std::string> answer) {
                                     EXPECT_EQ(answer.error(),
                                               "invalid args `targetDir` for command `append_imported_video`: "
                                               "command append_imported_video missing required key targetDir");
                                     answered_on->set_value(std::this_thread::get_id());
                                   });
  EXPECT_TRUE(handled);
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
  // Synchronous commands answer before dispatch returns, on the caller's thread.
  std::thread::id sync_thread;
  dispatch(state, CommandRequest{"get_app_status", "{}", false, "overlay"},
           [&](Result<std::string>) { sync_thread = std::this_thread::get_id(); });
  EXPECT_EQ(sync_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, ExitAppEndsThroughTheHostAndNeverAnswers) {
  int exit_code = -1;
  int answers = 0;
  set_exit_handler([&](int code) { exit_code = code; });
  dispatch(state, CommandRequest{"exit_app", R"({"force":true})", false, "main"},
           [&](Result<std::string>) { ++answers; });
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(answers, 0);
  set_exit_handler(nullptr);
}

}  // namespace
}  // namespace tavlet::app
