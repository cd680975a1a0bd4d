// The eight characters as posable figures: small hierarchies of simple
// solids that the renderer poses from their animator's state.
#pragma once

#include "platform/render/Figure.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace models {

// The figure of a character by its name ("KnighChar", ..., "Horse"), built
// once for the process; nullptr for a name that is none of the eight.
std::shared_ptr<const s3d::Figure> figureOf(std::string_view character);
// The eight names in the order of the characters' values.
const std::vector<std::string>& characterNames();
// The motion named by an animator state and its clip (case ignored).
s3d::Motion motionFromState(std::string_view state, std::string_view clip);

}  // namespace models
