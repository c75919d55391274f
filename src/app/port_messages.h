// What the port button says when the port does not open.
#pragma once

#include <string>

#include "app/captions.h"
#include "platform/open_failure.h"

namespace tw::app {

// The message for `failure` in the language, GBK; `port` is the port's name
// as the form holds it. Empty when there is nothing to say (no failure).
std::string OpenFailureText(const std::string& port, const platform::OpenFailure& failure, Language language);

}  // namespace tw::app
