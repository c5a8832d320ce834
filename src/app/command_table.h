#pragma once
// The command table: one row per command the pages may call, with its mode
// and the function that takes its arguments (in table order) and runs its body.
#include <span>
#include <string_view>

#include "app/app_state.h"
#include "app/commands/command_body.h"
#include "app/record_reader_args.h"
#include "app/task_pools.h"

namespace tavlet::app {

enum class CommandMode {
  kNone = 0,
  kSync,      // runs on the caller's (GUI) thread and answers before dispatch returns
  kAsync,     // runs on a worker thread and answers when its body is done
  kNoAnswer,  // exit_app: the process ends inside the call
};

struct CommandCall {
  AppState& state;
  std::string_view command;
  const reader::Payload& payload;
  std::string_view window_label;
};

struct CommandRow {
  std::string_view name;
  CommandMode mode = CommandMode::kNone;
  Answer (*serve)(const CommandCall& call) = nullptr;
  TaskPool pool = TaskPool::kNone;  // where an asynchronous command runs
};

// All thirty commands.
std::span<const CommandRow> command_table();

// Byte-for-byte match: no case folding, trimming or prefixes. nullptr when
// the name is not a command.
const CommandRow* find_command(std::string_view name);

}  // namespace tavlet::app
