#include "host/close_guard.h"

namespace tavlet::host {

CloseGuard::CloseGuard(std::function<void()> ask_page, std::function<void()> force_exit,
                       std::chrono::milliseconds ack_timeout, QObject* parent)
    : QObject(parent), ask_page_(std::move(ask_page)), force_exit_(std::move(force_exit)) {
  timer_.setSingleShot(true);
  timer_.setInterval(static_cast<int>(ack_timeout.count()));
  connect(&timer_, &QTimer::timeout, this, [this] { force_exit_(); });
}

void CloseGuard::request() {
  // A second click while the page is still silent keeps the first deadline.
  if (!timer_.isActive()) timer_.start();
  ask_page_();
}

void CloseGuard::acknowledge() { timer_.stop(); }

}  // namespace tavlet::host
