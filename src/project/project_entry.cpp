/*
 * Serializes a listed project for the page, with its fields in declaration order.
 */
#include "project/project_entry.h"

#include <cmath>

namespace tavlet::project {

nlohmann::ordered_json to_json(const ProjectEntry& entry) {
  nlohmann::ordered_json out;
  out["id"] = entry.id;
  out["name"] = entry.name;
  out["path"] = entry.path;
  out["session_dir"] = entry.session_dir;
  out["created_at"] = entry.created_at;
  out["updated_at"] = entry.updated_at;
  // NaN or infinity has no JSON number form, so a duration that is not finite goes out as null,
  // like the absent optionals below.
  out["duration_secs"] = std::isfinite(entry.duration_secs) ? nlohmann::ordered_json(entry.duration_secs) : nullptr;
  out["has_video"] = entry.has_video;
  out["video_path"] = entry.video_path ? nlohmann::ordered_json(*entry.video_path) : nullptr;
  out["thumbnail_path"] = entry.thumbnail_path ? nlohmann::ordered_json(*entry.thumbnail_path) : nullptr;
  out["open_error"] = entry.open_error ? nlohmann::ordered_json(*entry.open_error) : nullptr;
  return out;
}

}  // namespace tavlet::project
