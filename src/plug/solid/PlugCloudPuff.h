// CPlugCloudPuff: one ball of a cloud. A cloud's puffs are a tree stored in
// pre-order: a puff's first child, if any, is the next record, its other
// children follow by their next links, and `m_Next` is the index just after
// the puff's subtree (index + 1 exactly when the puff has no child).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

struct CPlugCloudPuff
{
    GmVec3 m_Position;
    // Unit.
    GmVec3 m_Normal;
    // The radius.
    f32 m_Size;
    // Fraction of the light that reaches the puff.
    f32 m_Light;
    // Opacity of the puff seen from the eye.
    f32 m_Alpha;
    u32 m_Next;

    bool HasChildren(u32 index) const { return m_Next != index + 1; }
};

static_assert(sizeof(CPlugCloudPuff) == 40, "a puff is ten 4-byte fields");
