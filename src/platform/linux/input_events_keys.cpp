#include "platform/linux/input_events_keys.h"

#include <X11/keysym.h>

namespace tavlet::platform::x11 {

uint32_t keysym_to_vk(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<uint32_t>(keysym - XK_a) + 65;
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<uint32_t>(keysym - XK_A) + 65;
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<uint32_t>(keysym - XK_0) + 48;
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<uint32_t>(keysym - XK_F1) + 112;
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<uint32_t>(keysym - XK_KP_0) + 96;
  switch (keysym) {
    case XK_BackSpace: return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 9;
    case XK_Clear: return 12;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Pause: return 19;
    case XK_Caps_Lock: return 20;
    case XK_Escape: return 27;
    case XK_space: return 32;
    case XK_Prior:
    case XK_KP_Prior: return 33;
    case XK_Next:
    case XK_KP_Next: return 34;
    case XK_End:
    case XK_KP_End: return 35;
    case XK_Home:
    case XK_KP_Home: return 36;
    case XK_Left:
    case XK_KP_Left: return 37;
    case XK_Up:
    case XK_KP_Up: return 38;
    case XK_Right:
    case XK_KP_Right: return 39;
    case XK_Down:
    case XK_KP_Down: return 40;
    case XK_Print: return 44;
    case XK_Insert:
    case XK_KP_Insert: return 45;
    case XK_Delete:
    case XK_KP_Delete: return 46;
    case XK_Super_L: return 91;
    case XK_Super_R: return 92;
    case XK_Menu: return 93;
    case XK_KP_Multiply: return 106;
    case XK_KP_Add: return 107;
    case XK_KP_Separator: return 108;
    case XK_KP_Subtract: return 109;
    case XK_KP_Decimal: return 110;
    case XK_KP_Divide: return 111;
    case XK_Num_Lock: return 144;
    case XK_Scroll_Lock: return 145;
    case XK_Shift_L: return 160;
    case XK_Shift_R: return 161;
    case XK_Control_L: return 162;
    case XK_Control_R: return 163;
    case XK_Alt_L:
    case XK_Meta_L: return 164;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return 165;
    case XK_semicolon: return 186;
    case XK_equal: return 187;
    case XK_comma: return 188;
    case XK_minus: return 189;
    case XK_period: return 190;
    case XK_slash: return 191;
    case XK_grave: return 192;
    case XK_bracketleft: return 219;
    case XK_backslash: return 220;
    case XK_bracketright: return 221;
    case XK_apostrophe: return 222;
    case XK_less: return 226;
    default: return 0;
  }
}

}  // namespace tavlet::platform::x11
