// The node block of the nod-carrying forms: u32 n, then n bytes: the node
// saved as a whole archive file by the system layer's save-to-memory (its
// temporary memory file id removed right after the save and after the load).
//
// Reading checks n against the bytes left, takes only binary uncompressed
// files that reference no other file (the form the writer makes), and loads
// through the system layer's checked loader. A block
// that does not load throws CClassicBufferException: the whole form is
// dropped, with every node it had loaded.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CClassicArchive;

// Writes the node's block (an empty block for a null node or a failed save),
// or reads a block into a new node.
void NetArchiveNodBlock(CClassicArchive& ar, CMwNodRef<CMwNod>& nod);
// A count of blocks, items or pairs read from a peer: at most one a minimum
// size of bytes left; throws CClassicBufferException past that.
void NetCheckCount(CClassicArchive& ar, u32 count, u32 leastBytesEach);
