// A Wayland client's keymap comes from the compositor, per seat, as a file
// descriptor, and again whenever it changes (another layout, or a virtual
// keyboard's own keymap while it types); Qt keeps its copy to itself. A
// connection of our own holds a keyboard of the same seat for the keymaps
// alone: without a surface it never gets the focus, so no key comes to it.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <string>

#include "qtview/key_levels.h"

namespace tw::qt {
namespace {

class WaylandLevels : public KeyLevelTable {
 public:
  ~WaylandLevels() override {
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (seat_) wl_seat_destroy(seat_);
    if (display_) wl_display_disconnect(display_);
  }

  // False when there is no compositor to ask, or no seat to ask about.
  bool Connect() {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    display_ = wl_display_connect(nullptr);
    if (!context_ || !display_) return false;
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &kRegistry, this);
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    if (!seat_) return false;
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
    // The keymap is the first thing a new keyboard is sent, if the seat has
    // a keyboard now; a seat without one (none plugged in yet, or the last
    // one gone) sends its keymap with the first key of the next.
    return wl_display_roundtrip(display_) >= 0;
  }

  KeyLevels Of(std::uint32_t keycode) override {
    TakeNews();
    return {Sym(keycode, 0), Sym(keycode, 1)};
  }

 private:
  // A new keymap is sent to every client before the first key made with it,
  // so whatever has come by now is all there is to know. Never waits.
  void TakeNews() {
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      wl_display_read_events(display_);
    } else {
      wl_display_cancel_read(display_);
    }
    wl_display_dispatch_pending(display_);
  }

  unsigned long Sym(std::uint32_t keycode, xkb_level_index_t level) const {
    const xkb_keysym_t* syms = nullptr;
    const int n = keymap_ ? xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, level, &syms) : 0;
    return n > 0 ? syms[0] : 0;
  }

  void Keymap(uint32_t format, int32_t fd, uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
      void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        // The text ends in a zero byte, which the size counts.
        const std::string text(static_cast<const char*>(map), size - 1);
        munmap(map, size);
        xkb_keymap* keymap = xkb_keymap_new_from_string(context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap) {
          if (keymap_) xkb_keymap_unref(keymap_);
          keymap_ = keymap;
        }
      }
    }
    close(fd);
  }

  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<WaylandLevels*>(data);
    if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
  }
  static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
  static void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    static_cast<WaylandLevels*>(data)->Keymap(format, fd, size);
  }
  static void OnEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
  static void OnLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
  static void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void OnRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
  static constexpr wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};
  static constexpr wl_keyboard_listener kKeyboard = {OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, OnRepeat};

  wl_display* display_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
};

}  // namespace

std::unique_ptr<KeyLevelTable> WaylandKeyLevels() {
  auto levels = std::make_unique<WaylandLevels>();
  if (!levels->Connect()) return nullptr;
  return levels;
}

}  // namespace tw::qt
