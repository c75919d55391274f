// A Wayland client's keymap comes from the compositor, per seat, as a file
// descriptor; Qt keeps its copy to itself. A connection of our own asks for
// the same keymap once: the keyboard is bound only long enough for that.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

#include "platform/qt/key_levels.h"

namespace tw::qt {
namespace {

struct Fetch {
  wl_seat* seat = nullptr;
  std::string keymap;
  bool done = false;
};

void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* f = static_cast<Fetch*>(data);
  f->done = true;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      // The text ends in a zero byte, which the size counts.
      f->keymap.assign(static_cast<const char*>(map), size - 1);
      munmap(map, size);
    }
  }
  close(fd);
}
void OnEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboard = {OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, OnRepeat};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* f = static_cast<Fetch*>(data);
  if (f->seat == nullptr && std::string(interface) == wl_seat_interface.name) {
    f->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

std::string FetchKeymap() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return {};
  Fetch f;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &f);
  wl_display_roundtrip(display);
  if (f.seat != nullptr) {
    wl_keyboard* keyboard = wl_seat_get_keyboard(f.seat);
    wl_keyboard_add_listener(keyboard, &kKeyboard, &f);
    // The keymap is the first thing a new keyboard is sent.
    for (int i = 0; i < 3 && !f.done; ++i) {
      if (wl_display_roundtrip(display) < 0) break;
    }
    wl_keyboard_destroy(keyboard);
    wl_seat_destroy(f.seat);
  }
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return f.keymap;
}

class XkbLevels : public KeyLevelTable {
 public:
  XkbLevels(xkb_context* context, xkb_keymap* keymap) : context_(context), keymap_(keymap) {}
  ~XkbLevels() override {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }
  KeyLevels Of(std::uint32_t keycode) override { return {Sym(keycode, 0), Sym(keycode, 1)}; }

 private:
  unsigned long Sym(std::uint32_t keycode, xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, level, &syms);
    return n > 0 ? syms[0] : 0;
  }
  xkb_context* context_;
  xkb_keymap* keymap_;
};

}  // namespace

std::unique_ptr<KeyLevelTable> WaylandKeyLevels() {
  const std::string text = FetchKeymap();
  if (text.empty()) return nullptr;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return nullptr;
  xkb_keymap* keymap =
      xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::make_unique<XkbLevels>(context, keymap);
}

}  // namespace tw::qt
