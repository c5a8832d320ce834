/*
 * Runs a callable on a new thread with a caller-chosen stack size and waits for it to end.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace tavlet::platform {
namespace {

// The std::function stays alive for the thread's whole run because the creator joins before
// returning.
void* thread_entry(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) {
    return fail("unable to create thread attributes: {}", std::strerror(err));
  }
  int err = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (err == 0) {
    err = pthread_create(&thread, &attr, thread_entry, const_cast<std::function<void()>*>(&body));
  }
  pthread_attr_destroy(&attr);
  if (err != 0) {
    // A rejected stack size also lands here; 8388608 bytes prints as 8.
    return fail("unable to create thread with {}MiB stack: {}", stack_bytes >> 20, std::strerror(err));
  }
  if (int join_err = pthread_join(thread, nullptr); join_err != 0) {
    return fail("failed to wait for the thread: {}", std::strerror(join_err));
  }
  return ok();
}

}  // namespace tavlet::platform
