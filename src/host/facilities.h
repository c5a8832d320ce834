#pragma once
// The page host's own facility commands ("plugin:<facility>|<command>"), run
// after the permission check: window queries and monitors, events, dialogs,
// the file-existence check, the opener and path helpers. Granted names this
// host does not implement answer "... is not supported by this host". GUI thread.
#include <functional>
#include <string>

#include "base/result.h"

namespace tavlet::host {

class PageHost;

using FacilityDone = std::function<void(Result<std::string> answer_json)>;

void serve_facility(PageHost& host, const std::string& caller_label, const std::string& command,
                    const std::string& args, bool args_are_bytes, FacilityDone done);

}  // namespace tavlet::host
