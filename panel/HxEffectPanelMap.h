#pragma once

#include "panel/HxEffectPanel.h"

#include <map>
#include <memory>

// A pedal's deep-edit panels by effect type (12: the common panel), shared
// by the factory that builds them and the controller that shows them.
using HxEffectPanelMap = std::shared_ptr<std::map<int, std::unique_ptr<HxEffectPanel>>>;
