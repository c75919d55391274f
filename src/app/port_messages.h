// What the port button says when the port does not open.
#pragma once

#include <string>

#include "app/captions.h"
#include "platform/open_failure.h"
#include "platform/port.h"

namespace tw::app {

// The message for `failure` in the language, GBK; `port` is the port's name
// as the form holds it. Empty when there is nothing to say (no failure).
std::string OpenFailureText(const std::string& port, const platform::OpenFailure& failure, Language language);

// The port went away while open: which, and how it was seen; `waiting` when
// the window will reopen it once the same device is back.
CaptionRow PortGoneText(const std::string& port, const platform::PortLoss& loss, bool waiting);
// How the loss was seen, in a few words: the reason a sequence ended with.
std::string PortLossReason(const platform::PortLoss& loss);
// The device that went away is back, and the port open again.
CaptionRow PortBackText(const std::string& port);
// Something answers to the name again, but another device: not opened.
CaptionRow PortNotSameDeviceText(const std::string& port);

}  // namespace tw::app
