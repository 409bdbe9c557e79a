// A node for the member-access tests: members CMwExample lacks (read-only and
// write-only values, a bucket buffer, containers of colours and vectors).
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParamColor.h"
#include "geometry/GmVec3.h"

class CScriptMemberTestNod : public CMwNod
{
    MW_DECLARE_CLASS(CScriptMemberTestNod, 0x010FE000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_ReadOnly = ClassId,
        Member_WriteOnly,
        Member_Naturals,
        Member_Nods,
        Member_Integers,
        Member_Colors,
        Member_Vec3s,
        Member_Color,
        Member_Pointer,
        Member_Hidden,
    };

    CScriptMemberTestNod() = default;

    s32 m_ReadOnly = 7;
    s32 m_WriteOnly = 8;
    CExactArray<u32> m_Naturals;       // exact array
    CFastBuffer<CMwNod*> m_Nods;       // fast buffer
    CFastBucketBuffer<s32> m_Integers; // bucket buffer
    CExactArray<SMwColor> m_Colors;    // no count taken
    CFastBuffer<GmVec3> m_Vec3s;       // fast buffer of vectors
    SMwColor m_Color{0.25f, 0.5f, 0.75f};
    void* m_Pointer = nullptr;
    CMwNod* m_Hidden = nullptr; // a node reference scripts may not read
};
