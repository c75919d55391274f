// Kept for the link tests until they move to the kit: they find this header
// through tests/platform and name its types tw::testing::PtyPair and
// tw::testing::WaitFor. Everything else includes the kit's pty_pair.h.
#pragma once

#include "../support/pty_pair.h"

namespace tw {
namespace testing = test;
}  // namespace tw
