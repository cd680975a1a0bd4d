// The floor the selection scenes' characters stand on: a round wooden
// floor that reaches to the horizon, and a mat that marks where the chosen
// character stands. Both lie with their tops at y = 0.
#pragma once

#include "platform/render/Mesh.h"

namespace models {

// A disc of `radius`, its top at y = 0.
s3d::Mesh stageFloorModel(float radius);
// A low round mat of `radius`, its top a hair above y = 0.
s3d::Mesh stageMatModel(float radius);

}  // namespace models
