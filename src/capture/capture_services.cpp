/*
 * Holds the capture hooks as one immutable shared snapshot. set_capture_services fills empty
 * members with defaults and swaps the snapshot under a mutex. capture_services hands out the
 * current snapshot, building the defaults on first use.
 */
#include "capture/capture_services.h"

#include <mutex>

#include "tools/app_log.h"
#include "tools/encoder_choice.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::capture {
namespace {

CaptureServices with_defaults(CaptureServices services) {
  if (!services.find_ffmpeg) services.find_ffmpeg = [] { return tools::find_ffmpeg(); };
  if (!services.preferred_encoder) services.preferred_encoder = [] { return tools::preferred_encoder(); };
  if (!services.app_log) services.app_log = [](std::string_view line) { tools::app_log(line); };
  if (!services.update_tray_timer) services.update_tray_timer = [](uint64_t) {};
  return services;
}

std::mutex services_mutex;
std::shared_ptr<const CaptureServices> current;

}  // namespace

void set_capture_services(CaptureServices services) {
  // The snapshot is built before the lock is taken, so defaulting and allocation do not hold up
  // readers. A caller still holding an older snapshot keeps using it after the swap.
  auto next = std::make_shared<const CaptureServices>(with_defaults(std::move(services)));
  std::lock_guard lock(services_mutex);
  current = std::move(next);
}

std::shared_ptr<const CaptureServices> capture_services() {
  std::lock_guard lock(services_mutex);
  if (!current) current = std::make_shared<const CaptureServices>(with_defaults({}));
  return current;
}

void capture_app_log(std::string_view line) { capture_services()->app_log(line); }

}  // namespace tavlet::capture
