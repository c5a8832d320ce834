// After the tests of this binary, no child they started may be left a zombie.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavlet::tools {
namespace {

class NoZombiesEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "stat");
      std::string stat;
      std::getline(in, stat);
      const auto close_paren = stat.rfind(')');
      char state = 0;
      int ppid = 0;
      if (close_paren == std::string::npos ||
          std::sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid) != 2) {
        continue;
      }
      EXPECT_FALSE(ppid == ::getpid() && state == 'Z') << "zombie child " << name;
    }
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new NoZombiesEnvironment);

}  // namespace
}  // namespace tavlet::tools
