/*
 * Names the calling thread; Linux takes at most 15 bytes plus the terminator, so longer names are
 * cut.
 */
#include "platform/thread_name.h"

#include <pthread.h>

#include <string>

namespace tavlet::platform {

void set_current_thread_name(std::string_view name) {
  std::string shortened(name.substr(0, 15));
  pthread_setname_np(pthread_self(), shortened.c_str());
}

}  // namespace tavlet::platform
