// Offline export speed against the bare pipe: the export's own decoder command
// piped by the shell straight into its own encoder command
// (ffmpeg ... -f rawvideo - | ffmpeg -f rawvideo -i - ... libx264), with no
// program in between. Export and pipe run in turn (A, B, A, B ...), each in a
// child process (the pipe timed from its start to its end, the export as
// below), first on all cores, then pinned to two cores with taskset. The
// session is synthetic: 1080p30 with sound, padding, a rounded card, a
// shadow, five zoom keyframes, a cursor path and fifty clicks.
//
//   export_bench                        30 s source, 3 rounds per configuration
//   TAVLET_BENCH_SECONDS=60 TAVLET_BENCH_ROUNDS=5 TAVLET_BENCH_CPUS=2,3 export_bench
//
// The export is timed as the program runs it: from the call to its end, in a
// process that has already measured the session's video (the program does so
// when a project opens, before any export can start). The export process's
// whole life, with its own start and that measuring, is printed beside it.
//
// It prints every run, then per configuration the medians, the export's speed
// against real time and the median of each round's export / pipe ratio. Beside them
// stand the CPU seconds of each run (the export's with its FFmpeg children,
// and the program's own share): on a machine shared with other work the wall
// times wander, the CPU times much less. For reference, each round also times
// the same pipe carrying BGRA, the format the pipes carried before, and
// measures what the encoder costs on the export's own picture: the bare pipe
// run again on the export's output, less its decoder alone, against the same
// for the source. The composed picture (the zoom moving every pixel, the
// card, the cursor) is more work to encode than the source, whatever
// composes it.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include "export/offline_export.h"
#include "platform/child_process.h"
#include "tools/media_facts_cache.h"

namespace {

namespace fs = std::filesystem;
using namespace tavlet;
using namespace tavlet::exporter;
using Args = std::vector<std::string>;

constexpr uint32_t kFps = 30;

int env_int(const char* name, int fallback) {
  const char* env = std::getenv(name);
  int v = fallback;
  if (env) std::from_chars(env, env + std::strlen(env), v);
  return std::max(v, 1);
}

std::string env_text(const char* name, const char* fallback) {
  const char* env = std::getenv(name);
  return env && *env ? env : fallback;
}

fs::path session_dir(int seconds) {
  // A folder per length: a short run (the suite's smoke run) leaves a longer
  // session made before in place.
  const fs::path dir = fs::temp_directory_path() / fmt::format("tavlet_export_bench_{}s", seconds);
  fs::create_directories(dir);
  const fs::path video = dir / "raw_screen.mp4";
  const fs::path marker = dir / "made";
  if (!fs::exists(marker)) {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    platform::SpawnOptions o{.program = "ffmpeg",
                             .args = {"-y", "-v", "error", "-f", "lavfi", "-i",
                                      fmt::format("testsrc2=s=1920x1080:r=30:d={}", seconds), "-f", "lavfi",
                                      "-i", fmt::format("sine=f=440:d={}", seconds), "-c:v", "libx264",
                                      "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                      "-shortest", video.string()}};
    auto r = platform::run_to_completion(o, std::chrono::minutes(10));
    if (!r || !r->status.success()) {
      fmt::print(stderr, "cannot make the bench session\n");
      std::exit(1);
    }
    std::ofstream(marker) << "";
  }
  return dir;
}

OfflineExportConfig bench_config(const fs::path& session, const fs::path& out, int secs) {
  OfflineExportConfig c;
  c.session_dir = session.string();
  c.output_path = out.string();
  c.resolution = "1080p";
  c.fps = kFps;
  c.in_time_ms = 0;
  c.out_time_ms = uint64_t(secs) * 1000;
  c.enhance_audio = false;
  c.padding = 48;
  c.border_radius = 24;
  c.shadow_blur = 40;
  std::vector<ZoomKeyframe> zooms;
  for (int i = 0; i < 5; ++i) {
    const double start = secs * 1000.0 * i / 5.0;
    zooms.push_back({start, start + secs * 1000.0 / 10.0, 0.3f + 0.1f * i, 0.4f, 1.8f});
  }
  c.zoom_keyframes = zooms;
  std::vector<MouseSample> path;
  for (int ms = 0; ms < secs * 1000; ms += 33) {
    const float t = float(ms) / (secs * 1000.0f);
    path.push_back({double(ms), 0.1f + 0.8f * t, 0.5f + 0.3f * std::sin(t * 20.0f), false, {}});
  }
  for (int i = 0; i < 50; ++i) {
    const double ms = secs * 1000.0 * (i + 0.5) / 50.0;
    path.push_back({ms, 0.5f, 0.5f, true, std::string("left")});
  }
  std::sort(path.begin(), path.end(), [](auto& a, auto& b) { return a.timestamp_ms < b.timestamp_ms; });
  c.mouse_samples = path;
  return c;
}

std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char ch : arg) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// The two FFmpeg commands of one export, as the export itself built them: a
// wrapper in front of FFmpeg writes each run's arguments to a file.
std::pair<Args, Args> export_commands(const fs::path& session, int secs) {
  const fs::path log_dir = session / "commands";
  fs::remove_all(log_dir);
  fs::create_directories(log_dir);
  const fs::path wrapper = session / "ffmpeg_logging.sh";
  std::ofstream(wrapper) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > " << quoted(log_dir.string())
                         << "/$$.args\nexec ffmpeg \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  auto got = start_offline_export(bench_config(session, session / "bench_out.mp4", secs),
                                  {ExportTools{wrapper.string(), "ffprobe", "libx264"}, {}});
  if (!got) {
    fmt::print(stderr, "the export failed: {}\n", got.error());
    std::exit(1);
  }
  Args decoder, encoder;
  for (const auto& entry : fs::directory_iterator(log_dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    Args args;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\0', at);
      args.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    if (!args.empty() && args.back() == "-") decoder = args;
    if (std::find(args.begin(), args.end(), "-i") != args.end() &&
        *(std::find(args.begin(), args.end(), "-i") + 1) == "-")
      encoder = args;
  }
  if (decoder.empty() || encoder.empty()) {
    fmt::print(stderr, "the export's FFmpeg commands were not seen\n");
    std::exit(1);
  }
  encoder.back() = (session / "bench_pipe.mp4").string();
  return {decoder, encoder};
}

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of all its
// reaped children so far, theirs included (RUSAGE_CHILDREN).
double cpu_seconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

struct Timed {
  double wall = 0;
  double cpu = 0;  // the run's processes together
};

// Time from the start of a child to its end, and the CPU time of it and its
// children; it must succeed.
Timed timed_run(const Args& command) {
  platform::SpawnOptions o{.program = command.front(), .args = Args(command.begin() + 1, command.end())};
  const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
  const auto t0 = std::chrono::steady_clock::now();
  auto r = platform::run_to_completion(o, std::chrono::minutes(30));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!r || !r->status.success()) {
    fmt::print(stderr, "{} failed\n", command.back());
    std::exit(1);
  }
  return {s, cpu_seconds(RUSAGE_CHILDREN) - cpu0};
}

// What the export child leaves in the session folder of its export call:
// its wall time, its own threads' CPU and its FFmpeg children's.
struct ExportCall {
  double wall = 0, own_cpu = 0, children_cpu = 0;
};

fs::path export_call_file(const fs::path& session) { return session / "export_call.txt"; }

ExportCall read_export_call(const fs::path& session) {
  std::ifstream in(export_call_file(session));
  ExportCall c;
  in >> c.wall >> c.own_cpu >> c.children_cpu;
  return c;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The child mode: one export of the bench session, as the program runs it.
int export_once(const fs::path& session, int secs) {
  // As the program has, by the time an export can start, measured the
  // project's video when it opened.
  (void)tools::probe_media_facts_cached("ffprobe", (session / "raw_screen.mp4").string());
  const double own0 = cpu_seconds(RUSAGE_SELF), children0 = cpu_seconds(RUSAGE_CHILDREN);
  const auto t0 = std::chrono::steady_clock::now();
  auto got = start_offline_export(bench_config(session, session / "bench_out.mp4", secs),
                                  {ExportTools{"ffmpeg", "ffprobe", "libx264"}, {}});
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!got) fmt::print(stderr, "{}\n", got.error());
  std::ofstream(export_call_file(session)) << wall << " " << cpu_seconds(RUSAGE_SELF) - own0 << " "
                                            << cpu_seconds(RUSAGE_CHILDREN) - children0 << "\n";
  return got ? 0 : 1;
}

Args joined(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::string shell_line(const Args& command) {
  std::string line = "exec";
  for (const auto& a : command) line += " " + quoted(a);
  return line;
}

// The command reading `video` in place of the file after its "-i".
Args reading(Args command, const std::string& video) {
  const auto input = std::find(command.begin(), command.end(), "-i");
  if (input != command.end() && input + 1 != command.end()) *(input + 1) = video;
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  const int secs = env_int("TAVLET_BENCH_SECONDS", 30);
  const int rounds = env_int("TAVLET_BENCH_ROUNDS", 3);
  const std::string two_cores = env_text("TAVLET_BENCH_CPUS", "0,1");
  const fs::path session = session_dir(secs);
  if (argc > 1 && std::string_view(argv[1]) == "--export-once") return export_once(session, secs);

  const auto [decoder, encoder] = export_commands(session, secs);
  const Args ffmpeg_decoder = joined({"ffmpeg"}, decoder);
  const Args ffmpeg_encoder = joined({"ffmpeg"}, encoder);
  const std::string pipe_line = shell_line(ffmpeg_decoder) + " | " + shell_line(ffmpeg_encoder);
  const Args pipe = {"/bin/sh", "-c", pipe_line};
  // For reference, the same pipe carrying BGRA, as the export's pipes did
  // before they carried yuv420p: both FFmpeg processes convert colours.
  std::string bgra_line = pipe_line;
  for (size_t at; (at = bgra_line.find("'yuv420p' '-'")) != std::string::npos;)
    bgra_line.replace(at, 13, "'bgra' '-'");
  for (size_t at; (at = bgra_line.find("'-pix_fmt' 'yuv420p' '-s'")) != std::string::npos;)
    bgra_line.replace(at, 25, "'-pix_fmt' 'bgra' '-s'");
  const Args bgra_pipe = {"/bin/sh", "-c", bgra_line};
  // The encoder's cost on each picture: a pipe's CPU less its decoder's alone.
  const Args composed_decoder = reading(ffmpeg_decoder, (session / "bench_out.mp4").string());
  const Args composed_pipe = {"/bin/sh", "-c", shell_line(composed_decoder) + " | " + shell_line(ffmpeg_encoder)};
  const Args source_decoder_alone = {"/bin/sh", "-c", shell_line(ffmpeg_decoder) + " > /dev/null"};
  const Args composed_decoder_alone = {"/bin/sh", "-c", shell_line(composed_decoder) + " > /dev/null"};
  const Args exported = {fs::read_symlink("/proc/self/exe").string(), "--export-once"};

  fmt::print("source: {} s of 1080p30; {} rounds per configuration; decoder and encoder commands "
             "taken from the export\n", secs, rounds);
  struct Config { std::string name; Args prefix; };
  for (const Config& config : {Config{fmt::format("all {} cores", ::sysconf(_SC_NPROCESSORS_ONLN)), {}},
                               Config{fmt::format("2 cores ({})", two_cores), {"taskset", "-c", two_cores}}}) {
    std::vector<double> export_s, process_s, pipe_s, bgra_s, export_cpu, pipe_cpu, own_cpu, source_enc, composed_enc;
    auto with_prefix = [&](const Args& command) { return joined(config.prefix, command); };
    for (int i = 0; i < rounds; ++i) {
      const Timed process = timed_run(with_prefix(exported));
      const ExportCall e = read_export_call(session);
      const Timed p = timed_run(with_prefix(pipe));
      bgra_s.push_back(timed_run(with_prefix(bgra_pipe)).wall);
      export_s.push_back(e.wall);
      process_s.push_back(process.wall);
      pipe_s.push_back(p.wall);
      export_cpu.push_back(e.own_cpu + e.children_cpu);
      pipe_cpu.push_back(p.cpu);
      own_cpu.push_back(e.own_cpu);
      source_enc.push_back(p.cpu - timed_run(with_prefix(source_decoder_alone)).cpu);
      composed_enc.push_back(timed_run(with_prefix(composed_pipe)).cpu -
                             timed_run(with_prefix(composed_decoder_alone)).cpu);
      fmt::print("  {} round {}: export {:.2f} s (its process {:.2f} s), bare pipe {:.2f} s, ratio {:.3f}; "
                 "CPU export {:.1f} s (program {:.1f} s), pipe {:.1f} s, ratio {:.3f}; BGRA pipe {:.2f} s; "
                 "encoder CPU on the source {:.1f} s, on the export's picture {:.1f} s\n",
                 config.name, i + 1, e.wall, process.wall, p.wall, e.wall / p.wall, export_cpu.back(), e.own_cpu,
                 p.cpu, export_cpu.back() / p.cpu, bgra_s.back(), source_enc.back(), composed_enc.back());
    }
    const double e = median(export_s), p = median(pipe_s), b = median(bgra_s);
    const double ec = median(export_cpu), pc = median(pipe_cpu), oc = median(own_cpu);
    // The ratios pair each export with the pipe run beside it: the machine's
    // load drifts between rounds, and a ratio of two medians from different
    // rounds can land far from every round's own.
    std::vector<double> wall_ratio, process_ratio, cpu_ratio, encoder_ratio;
    for (size_t i = 0; i < export_s.size(); ++i) {
      wall_ratio.push_back(export_s[i] / pipe_s[i]);
      process_ratio.push_back(process_s[i] / pipe_s[i]);
      cpu_ratio.push_back(export_cpu[i] / pipe_cpu[i]);
      encoder_ratio.push_back(composed_enc[i] / source_enc[i]);
    }
    fmt::print("{}: export {:.2f} s ({:.2f}x real time), bare pipe {:.2f} s ({:.2f}x real time), "
               "export / pipe {:.3f} (its whole process {:.3f}); CPU export {:.1f} s (program {:.1f} s, "
               "{:.1f} ms per frame), pipe {:.1f} s, export / pipe {:.3f}; BGRA pipe {:.2f} s ({:.2f}x real time); "
               "the encoder's CPU on the export's picture / on the source {:.3f}\n",
               config.name, e, secs / e, p, secs / p, median(wall_ratio), median(process_ratio), ec, oc,
               oc * 1000 / (secs * double(kFps)), pc, median(cpu_ratio), b, secs / b, median(encoder_ratio));
  }
  return 0;
}
