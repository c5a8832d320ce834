// What the file manager is asked: a file is selected in its folder, a folder
// is opened itself.
#include <gtest/gtest.h>

#include "platform/file_manager.h"

namespace tavlet::platform {
namespace {

TEST(FileManager, FilesAreSelectedAndFoldersOpened) {
  const struct {
    const char* path;
    bool is_file;
    const char* method;
    const char* uri;
  } cases[] = {
      {"/home/u/Videos/Tavlet/Talk/project.tavletproj", true, "org.freedesktop.FileManager1.ShowItems",
       "array:string:file:///home/u/Videos/Tavlet/Talk/project.tavletproj"},
      {"/home/u/Videos/Tavlet/My Talk, v2", false, "org.freedesktop.FileManager1.ShowFolders",
       "array:string:file:///home/u/Videos/Tavlet/My%20Talk%2C%20v2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto args = file_manager_dbus_args(c.path, c.is_file);
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[5], c.method);
    EXPECT_EQ(args[6], c.uri);
  }
}

}  // namespace
}  // namespace tavlet::platform
