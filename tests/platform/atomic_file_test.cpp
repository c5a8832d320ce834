// Modes of the files written through a temporary name: what the umask gives a
// new file, except the owner-only tracking file; and the umask is never
// changed, so a file another thread creates meanwhile gets its usual mode.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"

namespace tavlet::platform {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class AtomicFileModes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavlet_modes_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(old_umask_);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  mode_t old_umask_ = 022;
};

TEST_F(AtomicFileModes, KeptFilesFollowTheUmaskAndTheTrackingFileStaysOwnerOnly) {
  const struct {
    mode_t umask;
    mode_t shared;
  } cases[] = {{022, 0644}, {027, 0640}, {002, 0664}, {077, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    ::umask(c.umask);
    const fs::path document = dir_ / "project.tavletproj";
    ASSERT_TRUE(write_file_atomically(document, "{}"));
    EXPECT_EQ(mode_of(document), c.shared);
    const fs::path tracking = dir_ / "tracking_events.json";
    ASSERT_TRUE(write_file_atomically(tracking, "[]", FileAccess::OwnerOnly));
    EXPECT_EQ(mode_of(tracking), 0600u);
    // What FFmpeg fills and the caller renames over an export or appended video.
    auto reserved = reserve_temporary_file(dir_ / "export.mp4");
    ASSERT_TRUE(reserved) << reserved.error();
    EXPECT_EQ(mode_of(*reserved), c.shared);
    fs::remove(*reserved);
  }
}

TEST_F(AtomicFileModes, OtherThreadsNewFilesKeepTheirModeMeanwhile) {
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) {
      (void)write_file_atomically(dir_ / "doc.json", "{}", i % 2 ? FileAccess::OwnerOnly : FileAccess::Shared);
      (void)reserve_temporary_file(dir_ / "clip.mp4");
    }
    done = true;
  });
  int odd = 0;
  for (int i = 0; !done.load(); ++i) {
    const fs::path plain = dir_ / ("plain_" + std::to_string(i));
    std::ofstream(plain) << "x";
    if (mode_of(plain) != 0644) ++odd;
  }
  writer.join();
  EXPECT_EQ(odd, 0);
}

}  // namespace
}  // namespace tavlet::platform
