// The start state field_set.inc gives each control, as constants the layers
// below the form can read: the value rules take an edit's length limit and
// the port's rates from here, so they are the window's own and cannot drift
// from it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "design/control_id.h"

namespace tw::design {

// A combo box's items, made at compile time from the list's braces.
struct DesignedItems {
  static constexpr std::size_t kMax = 32;
  std::array<std::string_view, kMax> items{};
  std::size_t count = 0;

  constexpr DesignedItems() = default;
  template <class... Texts>
  constexpr DesignedItems(Texts... texts) : items{std::string_view(texts)...}, count(sizeof...(Texts)) {
    static_assert(sizeof...(Texts) <= kMax);
  }
  constexpr std::span<const std::string_view> View() const { return {items.data(), count}; }
};

// The fields of ui::Design, in its order, so the list's designated
// initialisers read the same here.
struct Designed {
  std::string_view text;
  DesignedItems items;
  int itemIndex = -1;
  int maxLength = 0;  // 0: no limit
  bool readOnly = false;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  bool scrollBars = false;
};

inline constexpr Designed kDesigned[] = {
#define CONTROL(Kind, Name, Parent, X, Y, W, H, ...) Designed{__VA_ARGS__},
#include "design/field_set.inc"
#undef CONTROL
};
static_assert(std::size(kDesigned) == kControlCount);

constexpr const Designed& DesignOf(ControlId id) { return kDesigned[Index(id)]; }

}  // namespace tw::design
