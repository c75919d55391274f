#include <cstdint>
#include <cstdlib>

#include "platform/port.h"

namespace tw::platform {

bool HoldsRate(int asked, int held) {
  return asked > 0 && held > 0 && std::abs(std::int64_t(held) - asked) <= asked / 50;
}

}  // namespace tw::platform
