#include "export/export_pipeline.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "export/bounded_queue.h"
#include "compositor/yuv_frames.h"
#include "platform/thread_name.h"
#include "tools/ffmpeg_args.h"

namespace tavlet::exporter {
namespace {

using Buffer = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

struct Queues {
  BoundedQueue<Buffer> decoded{1};
  BoundedQueue<Buffer> free_source{4};
  BoundedQueue<Buffer> composed{1};
  BoundedQueue<Buffer> free_work{4};
};

bool stopped(const std::atomic<bool>& stop, const std::atomic<bool>* cancel) {
  return stop.load() || (cancel && cancel->load());
}

// Fills `buf` from the decoder; false at the end of its output (a partial
// last frame is dropped).
Result<bool> read_frame(platform::ChildProcess& decoder, Buffer& buf) {
  size_t got = 0;
  while (got < buf.size()) {
    auto n = decoder.read_stdout(std::as_writable_bytes(std::span(buf).subspan(got)));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return false;
    got += *n;
  }
  return true;
}

std::string decoder_pipe_reader(platform::ChildProcess& decoder, Queues& q,
                                const std::atomic<bool>& stop, const std::atomic<bool>* cancel,
                                std::atomic<uint64_t>& frames_read) {
  platform::set_current_thread_name("export-reader");
  std::string error;
  while (!stopped(stop, cancel)) {
    auto buf = q.free_source.receive();
    if (!buf) break;
    auto filled = read_frame(decoder, *buf);
    if (!filled) {
      error = fmt::format("Decoder pipe read error: {}", filled.error());
      break;
    }
    if (*filled) frames_read.fetch_add(1);
    if (!*filled || !q.decoded.send(*buf)) break;
  }
  q.decoded.close();  // the frame loop ends after what is queued
  return error;
}

// A composed frame at least as large as the encoder's pipe is lent to it by
// reference rather than copied into the kernel: the frame stays untouched
// until the next one is in the pipe whole (by then the encoder has read all
// of it), so the writer hands each frame back one frame late. The last one
// goes to `kept`, whose owner holds it until the encoder has ended.
std::string encoder_pipe_writer(platform::ChildProcess& encoder, Queues& q,
                                std::atomic<bool>& stop, const std::atomic<bool>* cancel,
                                std::atomic<uint64_t>& frames_written, std::optional<Buffer>& kept) {
  platform::set_current_thread_name("export-writer");
  const size_t pipe_bytes = encoder.stdin_capacity_bytes();
  std::string error;
  std::optional<Buffer> lent;  // the frame in the pipe by reference
  while (auto buf = q.composed.receive()) {
    if (stopped(stop, cancel)) break;
    const bool lend = pipe_bytes > 0 && buf->size() >= pipe_bytes;
    const auto bytes = std::as_bytes(std::span(*buf));
    if (auto st = lend ? encoder.lend_stdin(bytes) : encoder.write_stdin(bytes); !st) {
      stop = true;
      error = fmt::format("Encoder pipe write error: {}", st.error());
      break;
    }
    frames_written.fetch_add(1);
    if (lend) std::swap(lent, buf);  // the previous lent frame, read whole now, goes back
    if (buf && !q.free_work.send(*buf)) break;
  }
  encoder.close_stdin();  // tells the encoder the input is complete
  kept = std::move(lent);
  q.composed.close_receiver();
  q.free_work.close();  // a frame loop waiting for a buffer sees the writer gone
  return error;
}

// Ends the children when the pipeline stops moving (no frame read or written
// for `stall_timeout`: a decoder or an encoder that hangs) or is cancelled
// while a child holds a thread in a read or a write. Runs until `done`.
void watch_pipeline(platform::ChildProcess& decoder, platform::ChildProcess& encoder,
                    const std::atomic<uint64_t>& frames_read, const std::atomic<uint64_t>& frames_written,
                    const std::atomic<bool>& done, const std::atomic<bool>* cancel,
                    std::chrono::milliseconds stall_timeout, std::atomic<bool>& stalled) {
  uint64_t last_read = 0, last_written = 0;
  auto last_move = Clock::now();
  while (!done.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (cancel && cancel->load()) {
      decoder.kill();
      return;
    }
    const uint64_t read = frames_read.load(), written = frames_written.load();
    if (read != last_read || written != last_written) {
      last_read = read;
      last_written = written;
      last_move = Clock::now();
    } else if (Clock::now() - last_move > stall_timeout) {
      stalled = true;
      decoder.kill();
      encoder.kill();
      return;
    }
  }
}

}  // namespace

void keep_tail(std::string& text) {
  if (text.size() <= 8000) return;
  size_t cut = text.size() - 4000;
  // Never start inside a UTF-8 sequence.
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  text.erase(0, cut);
}

std::string collect_stderr_tail(platform::ChildProcess& child) {
  std::string text;
  std::byte chunk[4096];
  while (true) {
    auto n = child.read_stderr(chunk);
    if (!n || *n == 0) break;
    text.append(reinterpret_cast<const char*>(chunk), *n);
    keep_tail(text);
  }
  return text;
}

std::vector<std::string> build_decoder_args(const std::string& source_video, uint64_t in_ms,
                                            uint64_t out_ms, std::optional<double> ratio,
                                            uint32_t fps, FrameSize source) {
  const double r = ratio.value_or(1.0);
  std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error",
                                "-ss", seconds_text(double(in_ms) / 1000.0 / r)};
  if (out_ms > in_ms) a.insert(a.end(), {"-t", seconds_text(double(out_ms - in_ms) / 1000.0 / r)});
  a.insert(a.end(), {"-i", tools::ffmpeg_file_arg(source_video), "-an", "-sn", "-vf"});
  std::string vf = ratio ? fmt::format("setpts={:.6f}*PTS,fps={}", *ratio, fps)
                         : fmt::format("fps={}", fps);
  vf += fmt::format(",scale={}:{}", source.width, source.height);
  a.push_back(vf);
  a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
  return a;
}

Result<PipelineOutcome> run_frame_pipeline(const PipelineInputs& in) {
  using platform::StdioMode;
  platform::ignore_sigpipe();

  platform::SpawnOptions dec_opts{.program = in.ffmpeg_path, .args = in.decoder_args,
                                  .stdin_mode = StdioMode::Null, .stdout_mode = StdioMode::Pipe,
                                  .stderr_mode = StdioMode::Pipe};
  dec_opts.pipe_size_bytes = 1 << 20;
  auto decoder = platform::ChildProcess::spawn(dec_opts);
  if (!decoder) return fail("Failed to start the video decoder: {}", decoder.error());

  platform::SpawnOptions enc_opts{.program = in.ffmpeg_path, .args = in.encoder_args,
                                  .stdin_mode = StdioMode::Pipe, .stdout_mode = StdioMode::Null,
                                  .stderr_mode = StdioMode::Pipe};
  enc_opts.pipe_size_bytes = 1 << 20;
  auto encoder = platform::ChildProcess::spawn(enc_opts);
  if (!encoder) {
    decoder->kill();
    decoder->wait();
    return fail("Failed to start the video encoder: {}", encoder.error());
  }

  // Every early return below kills and reaps both children (ChildProcess's
  // destructor) after the threads that use them are joined.
  std::string decoder_err, encoder_err;
  std::jthread dec_drain, enc_drain;
  try {
    dec_drain = std::jthread([&] { decoder_err = collect_stderr_tail(*decoder); });
    enc_drain = std::jthread([&] { encoder_err = collect_stderr_tail(*encoder); });
  } catch (const std::system_error& e) {
    decoder->kill();
    encoder->kill();
    return fail("Failed to start the error-output collector: {}", e.what());
  }

  Queues q;
  const size_t source_bytes = yuv420_frame_bytes(in.source);
  const size_t work_bytes = yuv420_frame_bytes(in.work);
  // The BGRA composer's pictures: the decoded frame and the composed one.
  Buffer source_bgra, work_bgra;
  if (!in.compose_yuv) {
    source_bgra.resize(size_t(in.source.width) * in.source.height * 4);
    work_bgra.resize(size_t(in.work.width) * in.work.height * 4);
  }
  // Three composed frames in flight (composing, queued, written) and the
  // one the writer still lends to the encoder.
  for (int i = 0; i < 4; ++i) {
    Buffer w(work_bytes);
    q.free_work.send(w);
    if (i == 3) break;
    Buffer s(source_bytes);
    q.free_source.send(s);
  }

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> frames_read{0}, frames_written{0};
  std::atomic<bool> loop_done{false}, stalled{false};
  std::string reader_error, writer_error;
  // The frame the encoder may still be reading from its pipe when the writer ends.
  std::optional<Buffer> lent_last;
  std::jthread reader, writer, watchdog;
  auto abort_start = [&](std::string text) -> Result<PipelineOutcome> {
    stop = true;
    loop_done = true;
    q.decoded.close_receiver();
    q.free_source.close();
    q.composed.close();
    decoder->kill();
    encoder->kill();
    return std::unexpected(std::move(text));
  };
  try {
    reader = std::jthread([&] { reader_error = decoder_pipe_reader(*decoder, q, stop, in.cancel, frames_read); });
  } catch (const std::system_error& e) {
    return abort_start(fmt::format("Failed to spawn reader thread: {}", e.what()));
  }
  try {
    writer = std::jthread(
        [&] { writer_error = encoder_pipe_writer(*encoder, q, stop, in.cancel, frames_written, lent_last); });
  } catch (const std::system_error& e) {
    return abort_start(fmt::format("Failed to spawn writer thread: {}", e.what()));
  }
  try {
    watchdog = std::jthread([&] {
      watch_pipeline(*decoder, *encoder, frames_read, frames_written, loop_done, in.cancel, in.stall_timeout, stalled);
    });
  } catch (const std::system_error& e) {
    return abort_start(fmt::format("Failed to spawn the pipeline watchdog: {}", e.what()));
  }

  PipelineOutcome out;
  const auto start = Clock::now();
  uint64_t index = 0;
  while (auto src = q.decoded.receive()) {
    if (stopped(stop, in.cancel)) {
      stop = true;
      q.free_source.send(*src);
      break;
    }
    const FrameTime t{frame_time_ms(in.in_time_ms, index++, in.fps), double(out.composed) * 1000.0 / in.fps,
                      out.composed};
    if (in_cut(in.cuts, t.source_ms)) {
      q.free_source.send(*src);
      continue;
    }
    std::optional<Buffer> work;
    if (in.compose_yuv) {
      work = q.free_work.receive();
      if (!work) {
        q.free_source.send(*src);
        break;
      }
      in.compose_yuv(t, *src, *work);
      q.free_source.send(*src);
    } else {
      yuv420_to_bgra(*src, in.source, source_bgra);
      q.free_source.send(*src);  // the reader refills it while this frame is composed
      in.compose(t, source_bgra, work_bgra);
      work = q.free_work.receive();
      if (!work) break;
      bgra_to_yuv420(work_bgra, in.work, *work);
    }
    if (!q.composed.send(*work)) break;
    ++out.composed;
    if (in.on_frame)
      in.on_frame(out.composed, std::chrono::duration<double>(Clock::now() - start).count());
  }
  out.elapsed_s = std::chrono::duration<double>(Clock::now() - start).count();

  // Take-down. The writer drains what is queued before anything it sends to
  // is closed: it hands each written buffer back, and a refused hand-back
  // would end it with the last composed frame unwritten. Returning a buffer
  // never waits (four buffers, room for four). The reader is released from a
  // blocked send or read before it is joined.
  const bool cancelled = in.cancel && in.cancel->load();
  if (cancelled) encoder->kill();
  q.composed.close();
  q.free_source.close();
  writer.join();
  q.free_work.close_receiver();
  q.decoded.close_receiver();
  decoder->kill();
  reader.join();
  loop_done = true;
  watchdog.join();
  decoder->wait();

  out.cancelled = in.cancel && in.cancel->load();
  if (out.cancelled) {
    encoder->kill();
    encoder->wait();
    return out;
  }
  out.stalled = stalled.load();
  // The encoder finishes the file (moving its index to the front) on its own,
  // within a bound that only an encoder that hangs reaches.
  if (auto status = encoder->wait_for(in.finish_timeout)) {
    out.encoder_status = *status;
  } else {
    out.stalled = true;
    encoder->kill();
    out.encoder_status = encoder->wait();
  }
  dec_drain.join();
  enc_drain.join();
  out.decoder_stderr = std::move(decoder_err);
  out.encoder_stderr = std::move(encoder_err);
  out.reader_error = std::move(reader_error);
  out.writer_error = std::move(writer_error);
  return out;
}

}  // namespace tavlet::exporter
