#include "app/dispatcher.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "audio/wav_writer.h"
#include "support/patience.h"

namespace tavlet::app {
namespace {

using testing_support::kPatience;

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
    // Generous for answers (list_recent_projects probes every session of the
    // real projects folder, slow on a busy machine); short for exit_app,
    // which never answers.
    const CommandRow* row = find_command(command);
    const auto limit = row != nullptr && row->mode == CommandMode::kNoAnswer ? 2s : 60s;
    dispatch(state, CommandRequest{std::move(command), std::move(args_json), bytes, std::move(window)},
             [reply, promise](Result<std::string> answer) {
               reply->text = answer ? "ok:" + *answer : "err:" + answer.error();
               if (++reply->answers == 1) promise->set_value();
             });
    if (done.wait_for(limit) != std::future_status::ready) return "none";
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
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2","recording_phase":"idle","finishing":null,"mixing":[],"global_keys":true})"},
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
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2","recording_phase":"idle","finishing":null,"mixing":[],"global_keys":true})"},
      {"get_app_status", "", true,
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2","recording_phase":"idle","finishing":null,"mixing":[],"global_keys":true})"},
      {"log_nle_append", R"({"msg":"opened session","level":3})", false, "ok:null"},
      // An empty folder text is used as given (no fallback): nothing to read there.
      {"get_audio_waveform", R"({"dirPath":"","numPeaks":null})", false, "ok:[]"},
  };
  for (const auto& c : answered) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(call(c.command, c.args, c.bytes), c.reply);
  }
}

TEST_F(DispatcherTest, PayloadsThatAreNotOneJsonValueAreRefusedBeforeAnyBody) {
  // A hundred thousand levels once overflowed the stack of whichever thread
  // copied or wrote the tree; the nesting is now refused on the text.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep_object = R"({"msg":"x","extra":)" + deep + "}";
  const struct {
    std::string command;
    std::string args;
    std::string cause;  // the parser's description; its position may stand before it
  } cases[] = {
      {"log_nle_append", deep_object, "JSON nests deeper than 256 levels"},
      {"get_tracking_events", deep, "JSON nests deeper than 256 levels"},
      {"list_recent_projects", deep, "JSON nests deeper than 256 levels"},
      {"get_app_status", "not json", "syntax error while parsing value - invalid literal"},
      {"get_app_status", R"({"a":NaN})", "syntax error while parsing value - invalid literal"},
      {"log_nle_append", R"({"msg":1e400})", "number overflow parsing '1e400'"},
      {"log_nle_append", R"({"msg":"a"} {"msg":"b"})", "syntax error while parsing value - unexpected '{'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.substr(0, 40));
    const std::string reply = call(c.command, c.args);
    EXPECT_TRUE(reply.starts_with("err:invalid args for command `" + c.command + "`: ")) << reply;
    EXPECT_NE(reply.find(c.cause), std::string::npos) << reply;
  }
  // The limit itself is ordinary JSON.
  const std::string at_limit = R"({"msg":"x","extra":)" + std::string(255, '[') + std::string(255, ']') + "}";
  EXPECT_EQ(call("log_nle_append", at_limit), "ok:null");
}

TEST_F(DispatcherTest, TableHoldsItsCommandsWithTheirModes) {
  // Answered from a worker: the seven long-running commands, and the bodies
  // that read whole media files or documents or wait for FFmpeg/ffprobe, so the windows
  // stay responsive while the page awaits its one answer.
  const std::set<std::string_view> worker_commands = {
      "prepare_recording",      "start_recording",         "start_offline_export",
      "export_video_session",   "list_recent_projects",    "append_imported_video",
      "append_recorded_session", "get_audio_waveform",     "get_video_duration_cmd",
      "prepare_export_keyframes", "run_smart_trim",        "save_project_data",
      "duplicate_project",      "take_recording_notices",  "get_tracking_events",
      "load_project_data",      "open_recording_afresh"};
  std::set<std::string_view> names;
  for (const auto& row : command_table()) {
    SCOPED_TRACE(row.name);
    names.insert(row.name);
    EXPECT_EQ(find_command(row.name), &row);
    const CommandMode expected = row.name == "exit_app"               ? CommandMode::kNoAnswer
                                 : worker_commands.contains(row.name) ? CommandMode::kAsync
                                                                      : CommandMode::kSync;
    EXPECT_EQ(row.mode, expected);
    EXPECT_EQ(row.pool != TaskPool::kNone, expected == CommandMode::kAsync);
  }
  EXPECT_EQ(names.size(), 33u);
}

// Every command, called well-formed, answers what only its own body can answer:
// a value it computed or an error text of its subsystem. Rows run in order (the
// recording commands walk through their phases). "ok:" and "err:" prefixes
// stand for the reply's start; the rest of the reply is checked as given.
TEST_F(DispatcherTest, EveryCommandReachesItsBody) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tavlet_dispatch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "session");
  const std::string session = (dir / "session").string();
  {
    auto wav = audio::WavWriter::create(session + "/mic_track.wav", 1, 48'000);
    ASSERT_TRUE(wav) << wav.error();
    const std::vector<float> samples(480, 0.1f);  // 10 ms: more than the 100 bytes of a track
    ASSERT_TRUE(wav->append(samples));
    ASSERT_TRUE(wav->finalize());
    std::ofstream(session + "/tracking_events.json") << R"([{"x":1}])";
  }
  const std::string missing = (dir / "missing").string();
  const std::string project = (dir / "demo.tavletproj").string();
  int exit_code = -1;
  set_exit_handler([&](int code) { exit_code = code; });

  const struct {
    std::string command;
    std::string args;
    std::string reply_start;  // the reply begins with this
  } rows[] = {
      {"exit_app", "{}", "none"},
      {"get_app_status", "{}",
       R"(ok:{"is_recording":false,"is_paused":false,"duration_secs":0,"version":"1.2.2","recording_phase":"idle","finishing":null,"mixing":[],"global_keys":true})"},
      {"set_window_capture_visibility", R"({"visible":false})", "ok:null"},
      // Four samples of 0.1 in two runs: sqrt(0.01) x 3 each.
      {"get_audio_waveform", R"({"dirPath":")" + session + R"(","numPeaks":2})", "ok:[0.3,0.3]"},
      {"get_video_duration_cmd", R"({"videoPath":")" + missing + R"(.mp4"})", "err:Failed to parse duration"},
      {"run_smart_trim", R"({"dirPath":")" + session + R"("})", "ok:{\"cuts\":"},
      {"cancel_offline_export", "{}", "ok:null"},
      {"prepare_export_keyframes", R"({"sessionDir":")" + missing + R"("})",
       "err:No source video found in session directory"},
      {"cleanup_export_keyframes", R"({"sessionDir":")" + missing + R"("})", "ok:null"},
      {"start_offline_export",
       R"({"config":{"session_dir":")" + missing + R"(","input_audio_path":"","output_path":")" + missing +
           R"(.mp4","resolution":"1080p","fps":30,"in_time_ms":0,"out_time_ms":1000}})",
       "err:Export failed: the session directory '" + missing + "' is not an existing absolute folder"},
      {"export_video_session",
       R"({"config":{"input_video_path":")" + missing + R"(.mp4","input_audio_path":"","output_path":")" + missing +
           R"(.out.mp4","resolution":"1080p","fps":30,"format":"mp4","in_time_ms":0,"out_time_ms":1000}})",
       "err:Input video file does not exist or is not a regular file: '" + missing + ".mp4'"},
      {"pause_recording", "{}", "err:No recording is running"},
      {"resume_recording", "{}", "err:No recording is running"},
      {"start_recording", R"({"config":{"source_id":"display_0","system_audio":false,"fps":30}})",
       "err:No recording is prepared"},
      {"stop_recording", "{}", "err:No recording is running"},
      {"get_capture_sources", "{}", R"(ok:[{"id":"display_0","name":)"},
      {"get_audio_input_devices", "{}", R"(ok:[{"id":")"},
      {"get_webcam_devices", "{}", "ok:["},
      // The first request only asks for the streams: nothing is measured yet.
      {"get_audio_levels", R"({"micDeviceId":null,"systemAudio":true})", R"(ok:{"mic":null,"system":null})"},
      {"get_tracking_events", R"({"dirPath":")" + session + R"("})", R"(ok:[{"x":1}])"},
      {"write_binary_file", R"({"path":")" + missing + R"(/x.bin","data":[1]})",
       "err:Refusing to write '" + missing + "/x.bin'"},
      {"log_nle_append", R"({"msg":"dispatcher test"})", "ok:null"},
      {"save_project_data", R"({"projectPath":")" + project + R"(","projectJson":"{\"a\":1}"})",
       "ok:\"" + project + "\""},
      {"load_project_data", R"({"projectPath":")" + project + R"("})", R"(ok:{"path":")" + project},
      {"open_recording_afresh", R"({"projectPath":")" + project + R"("})", "err:The project's folder holds no recording"},
      {"duplicate_project", R"({"sourceDir":")" + missing + R"("})", "err:Source project directory does not exist"},
      {"delete_project_session", R"({"sessionDir":")" + missing + R"("})", "err:Directory does not exist"},
      {"reveal_project_in_explorer", R"({"path":")" + missing + R"("})", "err:Target path does not exist"},
      {"list_recent_projects", "{}", "ok:["},
      {"append_imported_video", R"({"targetDir":")" + missing + R"(","videoPath":")" + missing + R"(.mp4"})",
       "err:Target session video does not exist."},
      {"append_recorded_session", R"({"targetDir":")" + missing + R"(","sourceDir":")" + missing + R"("})",
       "err:Target or source session directory does not exist."},
      // A prepared recording in a folder of the caller's choice, then called off.
      {"prepare_recording",
       R"({"config":{"source_id":"display_0","system_audio":false,"fps":30,"output_path":")" + dir.string() + R"("}})",
       "ok:\"" + dir.string() + "/Recording_"},
      {"stop_recording", "{}", "ok:\"Prepared recording cancelled\""},
      // Nothing was cut short in this test's projects folder.
      {"take_recording_notices", "{}", "ok:[]"},
  };
  std::set<std::string> covered;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command + " " + row.args);
    covered.insert(row.command);
    const std::string reply = call(row.command, row.args);
    EXPECT_TRUE(reply.starts_with(row.reply_start)) << reply;
    EXPECT_EQ(reply.find("not available"), std::string::npos) << reply;
  }
  EXPECT_EQ(exit_code, 0);
  set_exit_handler(nullptr);
  std::set<std::string> all;
  for (const auto& row : command_table()) all.emplace(row.name);
  EXPECT_EQ(covered, all);
  // The cancelled session's folder is removed by the program at the same time.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST_F(DispatcherTest, SavesOfOneDocumentLandInTheOrderTheyWereSent) {
  // Saves answer from a worker; the last one sent is the document left on disk.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tavlet_saves_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "project.tavletproj").string();
  constexpr int kSaves = 40;
  auto answered = std::make_shared<std::atomic<int>>(0);
  auto all = std::make_shared<std::promise<void>>();
  auto done = all->get_future();
  std::set<std::thread::id> threads;
  auto threads_mutex = std::make_shared<std::mutex>();
  for (int i = 0; i < kSaves; ++i) {
    // Early saves are the largest, so an overtaking one would finish first.
    const std::string doc = R"({"rev":)" + std::to_string(i) + R"(,"pad":")" + std::string((kSaves - i) * 20000, 'x') + R"("})";
    const nlohmann::json args = {{"projectPath", path}, {"projectJson", doc}};
    dispatch(state, CommandRequest{"save_project_data", args.dump(), false, "main"},
             [=, &threads](Result<std::string> answer) {
               EXPECT_TRUE(answer) << answer.error();
               {
                 std::lock_guard lock(*threads_mutex);
                 threads.insert(std::this_thread::get_id());
               }
               if (++*answered == kSaves) all->set_value();
             });
  }
  ASSERT_EQ(done.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  std::ifstream in(path);
  const auto saved = nlohmann::json::parse(in);
  EXPECT_EQ(saved["rev"], kSaves - 1);
  fs::remove_all(dir);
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
  ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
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
