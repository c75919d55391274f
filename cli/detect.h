// Finding the rate and model of a module nothing is known of: each rate of
// the port list, fastest likely first, in both dialects, until a module
// answers a question every model answers; then questions only some models
// answer, until one model is left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/session.h"

namespace tw::cli {

struct Detection {
  int baud = 0;                                     // 0: nothing answered
  std::vector<const protocol::ModelInfo*> models;   // one, unless the answers could not tell them apart
  std::string error;                                // the port did not open
};

// The rates of the port list, the likely ones first: 9600, 115200, 38400,
// then the others in the list's order.
std::vector<int> ProbeOrder(const app::TForm1& form);

// `rates` empty: all of ProbeOrder. `onProbe` hears each question and its answer.
Detection Detect(Session& session, std::vector<int> rates, const std::function<void(const std::string&)>& onProbe);

}  // namespace tw::cli
