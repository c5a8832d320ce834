#pragma once
// CPU clocks of the capture benches: this process, its threads, its children
// and other processes by id, in seconds of user plus system time.
#include <dirent.h>
#include <fmt/format.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture_test_support.h"

namespace tavlet::capture {

inline double timespec_secs(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

inline double process_cpu_secs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return timespec_secs(t);
}

inline double thread_cpu_secs(pthread_t thread) {
  clockid_t clock{};
  timespec t{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
  return timespec_secs(t);
}

// Children that have ended and been waited for.
inline double reaped_children_cpu_secs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The fields of a /proc stat file that the bench reads.
struct ProcStat {
  std::string name;
  long parent = 0;
  double cpu_secs = 0;  // user + system
};

inline std::optional<ProcStat> read_proc_stat(const std::string& path) {
  const std::string text = read_text(path);
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::istringstream rest(text.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  if (fields.size() < 13) return std::nullopt;
  // After the name: state, ppid, ... utime and stime are the 12th and 13th.
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return ProcStat{text.substr(open + 1, close - open - 1), std::stol(fields[1]),
                  (std::stod(fields[11]) + std::stod(fields[12])) / ticks};
}

inline std::vector<std::string> numeric_entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') names.emplace_back(entry->d_name);
    }
    closedir(d);
  }
  return names;
}

// The process id of this process's child named `name`, if one runs.
inline std::optional<long> child_named(const std::string& name) {
  for (const auto& pid : numeric_entries("/proc")) {
    auto stat = read_proc_stat("/proc/" + pid + "/stat");
    if (stat && stat->parent == getpid() && stat->name == name) return std::stol(pid);
  }
  return std::nullopt;
}

inline double pid_cpu_secs(std::optional<long> pid) {
  if (!pid) return 0;
  auto stat = read_proc_stat(fmt::format("/proc/{}/stat", *pid));
  return stat ? stat->cpu_secs : 0;
}

// CPU seconds of each thread of this process, by "name/tid".
inline std::map<std::string, double> own_thread_cpu() {
  std::map<std::string, double> table;
  for (const auto& tid : numeric_entries("/proc/self/task")) {
    if (auto stat = read_proc_stat("/proc/self/task/" + tid + "/stat")) table[stat->name + "/" + tid] = stat->cpu_secs;
  }
  return table;
}

}  // namespace tavlet::capture
