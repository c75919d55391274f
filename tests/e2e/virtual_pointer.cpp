#include "virtual_pointer.h"

#include <wayland-client.h>

#include <chrono>
#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace tw::e2e {
namespace {

struct Globals {
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
  wl_seat* seat = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (!g->manager && std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
  if (!g->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

uint32_t Millis() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

VirtualPointer::VirtualPointer() : display_(wl_display_connect(nullptr)) {
  if (!display_) return;
  Globals g;
  wl_registry* registry = wl_display_get_registry(display_);
  wl_registry_add_listener(registry, &kRegistry, &g);
  wl_display_roundtrip(display_);
  wl_registry_destroy(registry);
  manager_ = g.manager;
  seat_ = g.seat;
  if (manager_) pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
  wl_display_roundtrip(display_);
}

VirtualPointer::~VirtualPointer() {
  if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
  if (manager_) zwlr_virtual_pointer_manager_v1_destroy(manager_);
  if (seat_) wl_seat_destroy(seat_);
  if (display_) {
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
  }
}

// Each change is one frame, handed to the compositor before the call returns.
void VirtualPointer::Send() {
  zwlr_virtual_pointer_v1_frame(pointer_);
  wl_display_roundtrip(display_);
}

void VirtualPointer::MoveTo(int x, int y, int width, int height) {
  if (!pointer_) return;
  zwlr_virtual_pointer_v1_motion_absolute(pointer_, Millis(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                          static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  Send();
}

void VirtualPointer::Button(unsigned button, bool down) {
  if (!pointer_) return;
  zwlr_virtual_pointer_v1_button(pointer_, Millis(), button, down ? 1 : 0);
  Send();
}

}  // namespace tw::e2e
