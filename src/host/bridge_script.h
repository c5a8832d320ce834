#pragma once
// The script injected into every page before the page's own scripts: it
// defines window.__TAVLET_IPC__ on top of the web channel.
#include <string>
#include <string_view>

namespace tavlet::host {

// `channel_library` is the web channel's client library; `window_label` is
// baked into the page's object.
std::string make_bridge_script(std::string_view channel_library, std::string_view window_label);

}  // namespace tavlet::host
