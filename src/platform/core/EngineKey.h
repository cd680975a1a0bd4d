// A pass that only the engine can make. The platform classes keep the
// members that the engine and its systems drive (lifecycle callbacks,
// bookkeeping, the physics world's links) public but ask for a key, so a
// game script cannot reach them and a new engine system needs no friend
// line in these headers.
#pragma once

namespace s3d {

class EngineKey {
 private:
  constexpr EngineKey() = default;
  friend struct EngineKeyMaker;  // engine/core/EngineKeyMaker.h
};

}  // namespace s3d
