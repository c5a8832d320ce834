#pragma once
// Closing `main` through its frame asks the editor page first, so unsaved
// edits get the same save-changes guard as the title bar's close button. The
// page acknowledges at once and ends the program itself (exit_app) when the
// guard lets it; a page that does not acknowledge in time (hung, crashed, not
// loaded) cannot hold the program open: the process then ends as before.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace tavlet::host {

// Event sent to `main`'s page when its frame asks to close.
inline constexpr const char* kCloseRequestedEvent = "close-requested";
// Event the page emits to say it has taken the request over.
inline constexpr const char* kCloseRequestReceivedEvent = "close-request-received";

class CloseGuard : public QObject {
  Q_OBJECT
 public:
  // `ask_page` sends the request to the page; `force_exit` ends the process.
  CloseGuard(std::function<void()> ask_page, std::function<void()> force_exit,
             std::chrono::milliseconds ack_timeout, QObject* parent = nullptr);

  // The frame asked to close: ask the page and wait for its acknowledgement.
  void request();
  // The page took the request over; it decides from here.
  void acknowledge();
  bool waiting() const { return timer_.isActive(); }

 private:
  std::function<void()> ask_page_;
  std::function<void()> force_exit_;
  QTimer timer_;
};

}  // namespace tavlet::host
