// A small form with controls of every kind, for the view's tests and demo.
#pragma once

#include <memory>

#include "ui/controls.h"

namespace tw::qttest {

// GBK bytes of "中文".
inline constexpr char kChineseGbk[] = "\xD6\xD0\xCE\xC4";

std::unique_ptr<ui::Form> MakeSampleForm();

}  // namespace tw::qttest
