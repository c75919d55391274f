// Tarnwick with a module played in process (tarnwick --simulate MODEL), so a
// person can try every button before wiring a module: its port is listed
// first, as "Simulated MODEL", and opens the simulator's module; the system's
// own ports stay listed and open as ever.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"

namespace tw::app {

// The models that can be simulated, as tarnwick-sim --model names them.
std::vector<std::string> SimulatedModels();

// `env` with the module of `model` among its ports; nullopt when no model of
// that name can be simulated.
std::optional<Environment> WithSimulatedModule(Environment env, const std::string& model);

// After FormCreate, over what the stored settings picked: the simulated port
// and its model, as a person picks them.
void PickSimulatedModule(TForm1& form, const std::string& model);

}  // namespace tw::app
