// The folder the single-instance lock and socket live in: only the user may
// enter it, and nothing planted under its name is used instead.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/file_lock.h"

namespace tavlet::platform {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(PrivateFolder, MadeOrNarrowedToTheOwnerAndNeverThroughALink) {
  const fs::path base = fs::temp_directory_path() / ("tavlet_private_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "elsewhere");
  fs::create_directories(base / "wide");
  fs::permissions(base / "wide", fs::perms(0755));
  fs::create_directory_symlink(base / "elsewhere", base / "link");
  std::ofstream(base / "file") << "x";
  const struct {
    const char* name;
    const char* error;  // nullptr: a 0700 folder afterwards
  } cases[] = {
      {"new", nullptr},
      {"wide", nullptr},
      {"link", "is a link"},
      {"file", "is not a folder"},
      {"missing/below", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = make_private_folder(base / c.name);
    EXPECT_EQ(made.has_value(), c.error == nullptr);
    if (c.error) {
      EXPECT_NE(made.error().find(c.error), std::string::npos) << made.error();
    } else {
      EXPECT_EQ(mode_of(base / c.name), 0700u);
    }
  }
  EXPECT_EQ(mode_of(base / "elsewhere"), mode_of(base));
  // A lock planted as a link in the folder is refused, not followed.
  fs::create_symlink(base / "elsewhere" / "target", base / "new" / "instance.lock");
  const auto lock = FileLock::try_lock(base / "new" / "instance.lock", FileLock::Create::kYes);
  EXPECT_FALSE(lock.has_value());
  EXPECT_FALSE(fs::exists(base / "elsewhere" / "target"));
  fs::remove_all(base);
}

}  // namespace
}  // namespace tavlet::platform
