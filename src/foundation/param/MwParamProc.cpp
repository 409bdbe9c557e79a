/*
 * Serves procedure members. Reading a path whose cursor is on an index element, followed by the
 * procedure's member element, hands out a default value for that argument, chosen by the argument
 * type in the procedure descriptor. Enumeration lists one index element per argument. Both steps
 * find the descriptor through ProcAt, which accepts only member elements that carry a procedure
 * descriptor.
 */
#include "foundation/param/MwParamProc.h"

#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamValueOps.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

MW_REGISTER_CLASS(CMwParamProc, CMwParam)

namespace
{
// The procedure descriptor of a member element; null for any other element.
const CMwMemberInfoProc* ProcAt(const CMwMemberPath* path, u32 position)
{
    if (position >= path->GetCount() || path->GetKind(position) != MwPathKind_Member)
        return nullptr;
    const auto* member = reinterpret_cast<const CMwMemberInfo*>(path->GetValue(position));
    return member ? member->AsProc() : nullptr;
}
} // namespace

u32 CMwParamProc::Get(void*, CMwMemberPath* path, CMwValueHolder* out)
{
    // With no element left (no path, or cursor below 0) the read succeeds and out is untouched.
    if (!path || path->GetCursor() < 0)
        return MwParam_Ok;
    if (path->GetCursor() != 0 || path->GetKind(0) != MwPathKind_Index)
        return MwParam_NotFound;
    const CMwMemberInfoProc* proc = ProcAt(path, 1);
    if (!proc)
        return MwParam_NotFound;
    const uptr index = path->GetValue(0);
    // Example: a procedure with 3 arguments accepts indexes 0 to 2; index 3 answers 2 and leaves
    // the path unchanged.
    if (index >= proc->m_ArgCount || !proc->m_ArgTypes)
        return MwParam_NullOrRange;
    // The index is taken off only after every check, so a failed read leaves the path as the
    // caller gave it.
    path->Pop(nullptr);
    if (!out)
        return MwParam_Ok;

    // Static, so out can keep pointing at it after Get returns.
    static const CFastString s_EmptyString;
    switch (proc->m_ArgTypes[index])
    {
    case EMwType_Iso4:
        out->Scratch<GmIso4>()->SetIdentity();
        out->m_Value = out->Scratch<GmIso4>();
        break;
    case EMwType_Vec3:
        *out->Scratch<GmVec3>() = GmVec3{0.0f, 0.0f, 0.0f};
        out->m_Value = out->Scratch<GmVec3>();
        break;
    case EMwType_Vec2:
        *out->Scratch<GmVec2>() = GmVec2{0.0f, 0.0f};
        out->m_Value = out->Scratch<GmVec2>();
        break;
    case EMwType_Bool:
    case EMwType_Enum:
    case EMwType_Integer:
    case EMwType_Natural:
    case EMwType_Real:
        *out->Scratch<u32>() = 0;
        out->m_Value = out->Scratch<u32>();
        break;
    case EMwType_String:
        out->m_Value = &s_EmptyString;
        break;
    default: // node arguments, enums named by a member id
        out->m_Value = nullptr;
        break;
    }
    return MwParam_Ok;
}

void CMwParamProc::ForEachSubMember(CMwNod*, CMwMemberPath* in, CMwMemberPath* out, void* object,
                                    MwSubMemberCallback callback, u32 user, u32 start)
{
    if (!in || !out || !callback)
        return;
    const CMwMemberInfoProc* proc = ProcAt(in, 0);
    if (!proc || start >= proc->m_ArgCount)
        return;
    // out becomes in's elements plus one index element; the loop rewrites that element's value for
    // each argument.
    MwPathSetExtended(out, in, start, MwPathKind_Index);
    for (u32 i = 0; start + i < proc->m_ArgCount; ++i)
    {
        MwPathSetLastValue(out, start + i);
        out->ResetCursor();
        // A callback answer of 0 stops the enumeration.
        if (callback(object, out, user) == 0)
            return;
    }
}
