// CHmsContact: one contact of a corpus found by a physics step, in the
// corpus's own axes. The corpus keeps the contacts of the current step; the
// item's contact callback receives them one by one.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CHmsCorpus;
class CPlugTree;

struct CHmsContact
{
    CPlugTree* m_OwnTree = nullptr; // the node of this corpus that touched
    CHmsCorpus* m_OtherCorpus = nullptr;
    u32 m_Reserved = 0;
    GmVec3 m_Normal{0.0f, 0.0f, 0.0f}; // own axes
    GmVec3 m_Point{0.0f, 0.0f, 0.0f};  // relative to the corpus origin, own axes
    GmVec3 m_Separation{0.0f, 0.0f, 0.0f};
    GmVec3 m_RelativeVelocity{0.0f, 0.0f, 0.0f};
    u16 m_OtherSurfaceId = 0;
    u32 m_Accepted = 0; // set before the item's contact callback; cleared to refuse the impulse exchange
};
