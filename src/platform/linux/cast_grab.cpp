// PipeWire stream reader for screen casts. The stream is offered the four
// 8-bit RGB layouts a desktop shares in shared memory and no modifiers, so the
// producer picks a mappable buffer (memfd or plain memory), never a GPU one.
#include "platform/cast_grab.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "platform/cast_pointer.h"

namespace tavlet::platform {
namespace {

const Logger kLog{"CaptureEngine"};
// Room for the cursor's picture with its position (up to 256 x 256 pixels);
// only the position is read.
constexpr int kCursorBitmapPx = 256;

constexpr int32_t cursor_meta_bytes(int32_t side) {
  return static_cast<int32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

void init_pipewire_once() {
  static std::once_flag done;
  std::call_once(done, [] { pw_init(nullptr, nullptr); });
}

// The newest picture, kept out of the stream's pool until a grab has read it
// (or a newer one replaces it), with the layout it came in. The producer goes
// on with its other buffers meanwhile.
struct HeldPicture {
  pw_buffer* buffer = nullptr;
  const uint8_t* pixels = nullptr;
  int32_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  spa_video_format format = SPA_VIDEO_FORMAT_UNKNOWN;
};

// Wakes a waiting grab; between the grabbing thread and PipeWire's loop thread.
struct FrameSignal {
  std::mutex mutex;
  std::condition_variable cv;
  bool ready = false;  // a picture is held that no grab has taken
  std::string error;   // the stream failed or ended
};

class CastGrabber final : public ScreenGrabber {
 public:
  static Result<std::unique_ptr<ScreenGrabber>> create(CastStream stream, GrabRect rect) {
    if (stream.pipewire_fd < 0) return fail("no PipeWire connection from the screen-cast portal");
    if (rect.width <= 0 || rect.height <= 0) {
      ::close(stream.pipewire_fd);
      return fail("empty capture rectangle {}x{}", rect.width, rect.height);
    }
    init_pipewire_once();
    std::unique_ptr<CastGrabber> grabber(new CastGrabber(stream, rect));
    if (auto started = grabber->start(stream.pipewire_fd); !started) return std::unexpected(started.error());
    return grabber;
  }

  ~CastGrabber() override {
    if (loop_ != nullptr) {
      pw_thread_loop_lock(loop_);
      closing_ = true;
      held_ = {};
      if (stream_ != nullptr) pw_stream_destroy(stream_);
      if (core_ != nullptr) pw_core_disconnect(core_);
      pw_thread_loop_unlock(loop_);
      pw_thread_loop_stop(loop_);
    }
    if (context_ != nullptr) pw_context_destroy(context_);
    if (loop_ != nullptr) pw_thread_loop_destroy(loop_);
    if (cursor_metadata_) clear_cast_pointer();
  }

  GrabOutcome grab(std::span<std::byte> buffer, std::chrono::nanoseconds timeout) override {
    {
      std::unique_lock lock(signal_.mutex);
      signal_.cv.wait_for(lock, timeout, [&] { return signal_.ready || !signal_.error.empty(); });
      if (!signal_.ready) {
        if (!signal_.error.empty()) return {GrabStatus::Error, signal_.error};
        return {GrabStatus::NoNewImage, {}};
      }
      signal_.ready = false;
    }
    // Converted straight from the stream's buffer, under the loop's lock so
    // that the stream cannot take the buffer away meanwhile (a renegotiation
    // frees them); the loop thread only waits for the one conversion.
    pw_thread_loop_lock(loop_);
    const bool taken = held_.buffer != nullptr;
    if (taken) {
      convert(held_, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size());
      pw_stream_queue_buffer(stream_, held_.buffer);
      held_ = {};
    }
    pw_thread_loop_unlock(loop_);
    return {taken ? GrabStatus::NewImage : GrabStatus::NoNewImage, {}};
  }

 private:
  CastGrabber(CastStream stream, GrabRect rect)
      : node_id_(stream.node_id), cursor_metadata_(stream.cursor_metadata), rect_(rect) {}

  Status start(int fd) {
    loop_ = pw_thread_loop_new("tavlet-cast", nullptr);
    if (loop_ == nullptr) {
      ::close(fd);
      return fail("cannot create a PipeWire loop: {}", std::strerror(errno));
    }
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (context_ == nullptr) {
      ::close(fd);
      return fail("cannot create a PipeWire context: {}", std::strerror(errno));
    }
    if (pw_thread_loop_start(loop_) < 0) {
      ::close(fd);
      return fail("cannot start the PipeWire loop thread");
    }
    pw_thread_loop_lock(loop_);
    Status status = connect(fd);
    pw_thread_loop_unlock(loop_);
    return status;
  }

  // With the loop locked.
  Status connect(int fd) {
    core_ = pw_context_connect_fd(context_, fd, nullptr, 0);
    if (core_ == nullptr) return fail("cannot connect to the shared PipeWire remote: {}", std::strerror(errno));
    static const pw_core_events core_events = [] {
      pw_core_events events{};
      events.version = PW_VERSION_CORE_EVENTS;
      events.error = [](void* data, uint32_t id, int, int res, const char* message) {
        if (id == PW_ID_CORE) static_cast<CastGrabber*>(data)->fail_stream(fmt::format(
            "PipeWire connection error: {} ({})", message != nullptr ? message : "", std::strerror(-res)));
      };
      return events;
    }();
    pw_core_add_listener(core_, &core_listener_, &core_events, this);

    stream_ = pw_stream_new(core_, "Tavlet screen",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                              PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (stream_ == nullptr) return fail("cannot create a PipeWire stream: {}", std::strerror(errno));
    static const pw_stream_events stream_events = [] {
      pw_stream_events events{};
      events.version = PW_VERSION_STREAM_EVENTS;
      events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
        auto* self = static_cast<CastGrabber*>(data);
        if (state == PW_STREAM_STATE_ERROR)
          self->fail_stream(fmt::format("the screen-cast stream failed: {}", error != nullptr ? error : "unknown"));
        else if (state == PW_STREAM_STATE_UNCONNECTED && self->negotiated_ && !self->closing_)
          self->fail_stream("the desktop stopped sharing the screen");
      };
      events.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
        static_cast<CastGrabber*>(data)->on_param_changed(id, param);
      };
      events.process = [](void* data) { static_cast<CastGrabber*>(data)->on_process(); };
      events.remove_buffer = [](void* data, pw_buffer* buffer) {
        auto* self = static_cast<CastGrabber*>(data);
        if (self->held_.buffer == buffer) self->held_ = {};
      };
      return events;
    }();
    pw_stream_add_listener(stream_, &stream_listener_, &stream_events, this);

    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    spa_rectangle size_default{static_cast<uint32_t>(rect_.width), static_cast<uint32_t>(rect_.height)};
    spa_rectangle size_min{1, 1};
    spa_rectangle size_max{16384, 16384};
    spa_fraction rate_default{0, 1};
    spa_fraction rate_min{0, 1};
    spa_fraction rate_max{1000, 1};
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max)));
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
    if (int r = pw_stream_connect(stream_, PW_DIRECTION_INPUT, node_id_, flags, params, 1); r < 0)
      return fail("cannot connect to the shared screen's stream (node {}): {}", node_id_, std::strerror(-r));
    return ok();
  }

  void fail_stream(std::string error) {
    kLog.error("{}", error);
    {
      std::lock_guard lock(signal_.mutex);
      if (signal_.error.empty()) signal_.error = std::move(error);
    }
    signal_.cv.notify_all();
  }

  // Loop thread.
  void on_param_changed(uint32_t id, const spa_pod* param) {
    if (id != SPA_PARAM_Format || param == nullptr) return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    format_ = info.format;
    width_ = static_cast<int32_t>(info.size.width);
    height_ = static_cast<int32_t>(info.size.height);
    negotiated_ = true;
    kLog.info("Screen-cast stream {}x{}, format {}", width_, height_, static_cast<int>(format_));

    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[3];
    uint32_t count = 0;
    params[count++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    params[count++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    if (cursor_metadata_) {
      params[count++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
          &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
          SPA_PARAM_META_size,
          SPA_POD_CHOICE_RANGE_Int(cursor_meta_bytes(64), cursor_meta_bytes(1), cursor_meta_bytes(kCursorBitmapPx))));
    }
    pw_stream_update_params(stream_, params, count);
  }

  // Loop thread: holds the newest picture, gives every other buffer back.
  void on_process() {
    pw_buffer* newest = nullptr;
    while (pw_buffer* next = pw_stream_dequeue_buffer(stream_)) {
      if (newest != nullptr) pw_stream_queue_buffer(stream_, newest);
      newest = next;
    }
    if (newest == nullptr) return;
    if (cursor_metadata_) publish_cursor(*newest->buffer);
    const std::optional<HeldPicture> picture = picture_of(*newest);
    if (!picture) {
      pw_stream_queue_buffer(stream_, newest);
      return;
    }
    if (held_.buffer != nullptr) pw_stream_queue_buffer(stream_, held_.buffer);
    held_ = *picture;
    {
      std::lock_guard lock(signal_.mutex);
      signal_.ready = true;
    }
    signal_.cv.notify_all();
  }

  void publish_cursor(spa_buffer& buffer) {
    const auto* cursor =
        static_cast<const spa_meta_cursor*>(spa_buffer_find_meta_data(&buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    if (cursor == nullptr) return;
    if (auto point = pointer_from_cast_cursor({cursor->id, cursor->position.x, cursor->position.y}, width_, height_,
                                              rect_))
      publish_cast_pointer(*point);
  }

  // The buffer's picture, or nothing for a buffer without one (only cursor
  // news, marked corrupted, or smaller than its format says).
  std::optional<HeldPicture> picture_of(pw_buffer& held) {
    spa_buffer& buffer = *held.buffer;
    const auto* header =
        static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0) return std::nullopt;
    if (buffer.n_datas < 1 || width_ <= 0 || height_ <= 0) return std::nullopt;
    const spa_data& data = buffer.datas[0];
    if (data.data == nullptr || data.chunk == nullptr || data.chunk->size == 0) return std::nullopt;
    const int32_t row_bytes = width_ * 4;
    // Producers that pack rows tightly may leave the stride at 0.
    const int32_t stride = data.chunk->stride != 0 ? std::abs(data.chunk->stride) : row_bytes;
    const uint64_t offset = data.chunk->offset % std::max<uint32_t>(data.maxsize, 1);
    const uint64_t needed = offset + static_cast<uint64_t>(stride) * static_cast<uint64_t>(height_ - 1) + row_bytes;
    if (stride < row_bytes || needed > data.maxsize) {
      if (!std::exchange(said_short_, true))
        kLog.error("Screen-cast buffer too small for {}x{} (stride {}, {} bytes)", width_, height_, stride,
                   data.maxsize);
      return std::nullopt;
    }
    return HeldPicture{&held, static_cast<const uint8_t*>(data.data) + offset, stride, width_, height_, format_};
  }

  // Grabbing thread, with the loop locked: the picture as BGRA at the
  // rectangle's size into `target`.
  void convert(const HeldPicture& picture, uint8_t* target, size_t target_bytes) {
    const int32_t out_row = rect_.width * 4;
    if (target_bytes < static_cast<size_t>(out_row) * static_cast<size_t>(rect_.height)) return;
    const bool same_size = picture.width == rect_.width && picture.height == rect_.height;
    const int32_t row_bytes = picture.width * 4;
    if (!same_size) scratch_.resize(static_cast<size_t>(row_bytes) * static_cast<size_t>(picture.height));
    uint8_t* bgra = same_size ? target : scratch_.data();
    // BGRx/BGRA are the interface's byte order already; RGBx/RGBA swap red
    // and blue (libyuv's "ABGR" is R, G, B, A in memory).
    if (picture.format == SPA_VIDEO_FORMAT_RGBx || picture.format == SPA_VIDEO_FORMAT_RGBA)
      libyuv::ABGRToARGB(picture.pixels, picture.stride, bgra, row_bytes, picture.width, picture.height);
    else
      libyuv::ARGBCopy(picture.pixels, picture.stride, bgra, row_bytes, picture.width, picture.height);
    if (!same_size)
      libyuv::ARGBScale(scratch_.data(), row_bytes, picture.width, picture.height, target, out_row, rect_.width,
                        rect_.height, libyuv::kFilterBilinear);
  }

  // Set before start, then read-only.
  uint32_t node_id_ = 0;
  bool cursor_metadata_ = false;
  GrabRect rect_;
  // Owned here, used under the loop's lock.
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook core_listener_{};
  spa_hook stream_listener_{};
  // Loop thread only.
  spa_video_format format_ = SPA_VIDEO_FORMAT_UNKNOWN;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool negotiated_ = false;
  bool closing_ = false;  // set under the loop's lock before the stream is destroyed
  bool said_short_ = false;
  // Under the loop's lock (the loop thread, or the grabbing thread holding it).
  HeldPicture held_;
  // Grabbing thread only.
  std::vector<uint8_t> scratch_;
  // Between the loop thread and the grabbing thread.
  FrameSignal signal_;
};

}  // namespace

Result<std::unique_ptr<ScreenGrabber>> open_cast_grabber(CastStream stream, GrabRect rect) {
  return CastGrabber::create(stream, rect);
}

}  // namespace tavlet::platform
