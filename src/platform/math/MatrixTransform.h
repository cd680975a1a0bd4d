// Matrices that move, turn and scale (glm's translate, rotate, scale), for
// models built from placed parts.
#pragma once

#include "platform/math/Types.h"

#include <glm/gtc/matrix_transform.hpp>
