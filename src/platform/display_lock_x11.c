// Xlib's display lock is reachable only through Xlibint.h, whose min and max macros break the C++ standard headers,
// hence a file of its own.
#include <X11/Xlibint.h>

void tw_x11_retake_display_lock(Display* dpy) { LockDisplay(dpy); }
