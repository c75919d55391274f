// A pointer of the test's own in a wlroots compositor (sway), through its
// virtual-pointer protocol: the compositor treats it as a mouse, so Wayland
// clients and Xwayland get its motion and clicks as a person's.
#pragma once

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace tw::e2e {

class VirtualPointer {
 public:
  VirtualPointer();  // on $WAYLAND_DISPLAY
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;
  bool Ok() const { return pointer_ != nullptr; }
  // To (x, y) of the output's `width` x `height` layout.
  void MoveTo(int x, int y, int width = 1280, int height = 900);
  // `button`: a Linux input code (BTN_LEFT is 0x110).
  void Button(unsigned button, bool down);

 private:
  void Send();
  wl_display* display_ = nullptr;
  zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  wl_seat* seat_ = nullptr;
};

}  // namespace tw::e2e
