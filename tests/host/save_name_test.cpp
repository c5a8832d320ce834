// The extension a save dialog adds from the chosen filter.
#include <gtest/gtest.h>

#include "host/save_name.h"

namespace tavlet::host {
namespace {

// The fields are the path the user chose, the dialog's filter text and the path expected to be
// saved.
TEST(SaveName, TheChosenFiltersExtensionIsAddedWhenMissing) {
  const struct {
    const char* path;
    const char* filter;
    const char* saved;
  } cases[] = {
      {"/home/u/myproj", "Tavlet Project (*.tavletproj)", "/home/u/myproj.tavletproj"},
      {"/home/u/myproj.tavletproj", "Tavlet Project (*.tavletproj)", "/home/u/myproj.tavletproj"},
      {"/home/u/myproj.TAVLETPROJ", "Tavlet Project (*.tavletproj)", "/home/u/myproj.TAVLETPROJ"},
      {"/home/u/Talk v1.2", "MP4 Video (*.mp4)", "/home/u/Talk v1.2.mp4"},
      {"/home/u/clip.", "MP4 Video (*.mp4)", "/home/u/clip.mp4"},
      // Any extension of the filter counts; the first is the one added.
      {"/home/u/doc.json", "Project (*.tavletproj *.json)", "/home/u/doc.json"},
      {"/home/u/doc", "Project (*.tavletproj *.json)", "/home/u/doc.tavletproj"},
      {"/home/u/my.dir/clip", "Video (*.mp4)", "/home/u/my.dir/clip.mp4"},
      // Filters that name no extension leave the name alone.
      {"/home/u/notes", "All files (*)", "/home/u/notes"},
      {"/home/u/notes", "All files (*.*)", "/home/u/notes"},
      {"/home/u/notes", "", "/home/u/notes"},
  };
  // SCOPED_TRACE labels any failure with its path and filter, so the failing row of the table can
  // be told apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.filter);
    EXPECT_EQ(with_filter_extension(c.path, c.filter), c.saved);
  }
}

// A relative default is joined to the folder: "" gives "/home/u/Videos/" and "/" gives "/clip.mp4"
// without a doubled slash. With no folder at all, the default is returned unchanged.
TEST(SaveName, ADialogStartsInTheGivenFolderUnlessItsDefaultPathIsAbsolute) {
  const std::optional<std::string> videos = "/home/u/Videos";
  EXPECT_EQ(dialog_start_path("Tavlet_1080p_60fps.mp4", videos), "/home/u/Videos/Tavlet_1080p_60fps.mp4");
  EXPECT_EQ(dialog_start_path("", videos), "/home/u/Videos/");
  EXPECT_EQ(dialog_start_path("/mnt/exports/clip.mp4", videos), "/mnt/exports/clip.mp4");
  EXPECT_EQ(dialog_start_path("clip.mp4", std::string("/")), "/clip.mp4");
  EXPECT_EQ(dialog_start_path("clip.mp4", std::nullopt), "clip.mp4");
}

}  // namespace
}  // namespace tavlet::host
