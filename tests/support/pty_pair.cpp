#include "pty_pair.h"

#include "platform/serial_port.h"

namespace tw::test {

int PtyPair::Rate() const { return platform::tw_get_custom_baud(master_); }

}  // namespace tw::test
