#pragma once
// X keysyms to the Windows virtual-key codes the tracker names keys by.
// Internal to the Linux input layer.
#include <cstdint>

namespace tavlet::platform::x11 {

// The code of the key's unshifted keysym; 0 for keys without one.
uint32_t keysym_to_vk(unsigned long keysym);

}  // namespace tavlet::platform::x11
