// How far a transport host's sweeps reach into its peer slots. The host
// tests every slot up to its peerCount in each sending pass (a service, a
// flush) and on each handshake, however few are in use; a host sized for
// the kernel's uneven spread has about twice the slots it serves. So
// peerCount is kept just past the highest slot in use, and grows before
// each handshake the host reads, so the new peer always finds a free slot
// below it: the host takes the first free one.
//
// No slot at or past the bound is ever in use, so the host drops nothing
// it would have served: a datagram for a peer at or past peerCount, which
// it ignores, is one for a free slot, which it ignores too.
#pragma once

#include <cstddef>

#include <enet/enet.h>

namespace s3d::server {

// Free slots kept below the bound past the highest in use.
inline constexpr std::size_t kFreeSlotsInBound = 2;

// True when the datagram the host just read opens a handshake (it is
// addressed to no peer yet).
bool opensHandshake(const ENetHost& host);

// Before the host handles a handshake: one more slot in reach, up to its
// capacity, so the free slots below the bound never run out.
void reachOneMore(ENetHost& host, std::size_t capacity);

// Brings the bound down to just past the highest slot in use, keeping
// kFreeSlotsInBound free slots past it (never past the capacity). It looks
// only at the free slots at the top of the bound.
void fitToUse(ENetHost& host, std::size_t capacity);

}  // namespace s3d::server
