#pragma once
// One project of the projects folder as the library lists it, and the answer of
// a duplicate. Its JSON form keeps the fields in declaration order.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavlet::project {

struct ProjectEntry {
  std::string id;
  std::string name;
  std::string path;
  std::string session_dir;
  std::string created_at;
  std::string updated_at;
  double duration_secs = 0;
  bool has_video = false;
  std::optional<std::string> video_path;
  std::optional<std::string> thumbnail_path;
  // Why the session's document cannot be opened (unreadable, not JSON, not a
  // project, more cuts than any project holds); absent when it can, or when
  // there is none.
  std::optional<std::string> open_error;
};

nlohmann::ordered_json to_json(const ProjectEntry& entry);

}  // namespace tavlet::project
