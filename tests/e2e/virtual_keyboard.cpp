#include "virtual_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace tw::e2e {
namespace {

struct Globals {
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  wl_seat* seat = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (!g->manager && std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    g->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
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

// The keymap a US PC keyboard gets from the X keyboard rules.
xkb_keymap* UsKeymap(xkb_context* context) {
  const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  return xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

// The keymap as the protocol carries it: its text, the zero byte counted, in
// a file of its own.
int KeymapFile(xkb_keymap* keymap, uint32_t* size) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return -1;
  *size = static_cast<uint32_t>(std::strlen(text) + 1);
  int fd = memfd_create("us-keymap", MFD_CLOEXEC);
  if (fd >= 0 && write(fd, text, *size) != static_cast<ssize_t>(*size)) {
    close(fd);
    fd = -1;
  }
  std::free(text);
  return fd;
}

}  // namespace

VirtualKeyboard::VirtualKeyboard() : display_(wl_display_connect(nullptr)) {
  if (!display_) return;
  Globals g;
  wl_registry* registry = wl_display_get_registry(display_);
  wl_registry_add_listener(registry, &kRegistry, &g);
  wl_display_roundtrip(display_);
  wl_registry_destroy(registry);
  manager_ = g.manager;
  seat_ = g.seat;
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  keymap_ = context_ ? UsKeymap(context_) : nullptr;
  state_ = keymap_ ? xkb_state_new(keymap_) : nullptr;
  uint32_t size = 0;
  const int fd = state_ ? KeymapFile(keymap_, &size) : -1;
  if (!manager_ || !seat_ || fd < 0) {
    if (fd >= 0) close(fd);
    return;
  }
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
  zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  wl_display_roundtrip(display_);
  close(fd);
}

VirtualKeyboard::~VirtualKeyboard() {
  if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
  if (manager_) zwp_virtual_keyboard_manager_v1_destroy(manager_);
  if (seat_) wl_seat_destroy(seat_);
  if (display_) {
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
  }
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
}

void VirtualKeyboard::Key(std::uint32_t key, bool down) {
  if (!keyboard_) return;
  zwp_virtual_keyboard_v1_key(keyboard_, Millis(), key,
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  // Unlike a keyboard of its own, wlroots leaves a virtual one's modifier
  // state to its client: without this, NumLock would never lock.
  // (XKB's key codes are the Linux ones plus 8.)
  if (xkb_state_update_key(state_, key + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP) != 0) {
    zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
  }
  wl_display_roundtrip(display_);
}

void VirtualKeyboard::Tap(std::uint32_t key) {
  Key(key, true);
  Key(key, false);
}

}  // namespace tw::e2e
