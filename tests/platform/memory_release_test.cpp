// Texts of megabytes, made and freed one after another as command arguments
// are, leave no memory behind with the process.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_release.h"

namespace tavlet::platform {
namespace {

long resident_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(MemoryRelease, FreedLargeTextsLeaveTheProcess) {
  return_large_blocks_to_the_system();
  const long before = resident_kib();
  for (int i = 0; i < 20; ++i) {
    std::vector<std::string> texts;
    for (int k = 0; k < 3; ++k) texts.emplace_back(size_t{10} << 20, static_cast<char>('a' + k));
    // A small block allocated after them keeps the heap's top from shrinking back.
    auto* pin = new std::string(64, 'p');
    texts.clear();
    static std::vector<std::string*> pins;
    pins.push_back(pin);
  }
  EXPECT_LT(resident_kib() - before, 8 * 1024);
}

}  // namespace
}  // namespace tavlet::platform
