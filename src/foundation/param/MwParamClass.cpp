/*
 * Implements the node-reference members. Each value operation either hands the rest of the path to
 * the referenced node or, when the path ends, acts on the stored pointer itself. GetSubNod steps a
 * path check through a node-reference member by reading that member alone through a one-element
 * path. ForEachSubMember reads the node that a whole path designates and calls back once per
 * member of that node, from start on. Two local helpers test whether path elements remain and
 * whether a path ends at a node.
 */
#include "foundation/param/MwParamClass.h"

#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParamValueOps.h"

MW_REGISTER_CLASS(CMwParamClass, CMwParam)

namespace
{
// A null path or a cursor below 0 means the path ends at this field.
bool HasElementsLeft(const CMwMemberPath* path)
{
    return path && path->GetCursor() >= 0;
}

// True when the path's last element designates a node: a node-reference
// member, or an element of a container of node references.
bool DesignatesNode(const CMwMemberPath* path)
{
    const u32 count = path->GetCount();
    if (count == 0)
        return false;
    const u32 kind = path->GetKind(0);
    if (kind == MwPathKind_Member)
    {
        const auto* member = reinterpret_cast<const CMwMemberInfo*>(path->GetValue(0));
        return member && member->m_TypeCode == EMwType_Class;
    }
    // An index or id element after a member: an entry of a container whose element code is the
    // node-reference type.
    if ((kind == MwPathKind_Index || kind == MwPathKind_Id) && count >= 2 &&
        path->GetKind(1) == MwPathKind_Member)
    {
        const auto* member = reinterpret_cast<const CMwMemberInfo*>(path->GetValue(1));
        return member && MwContainerForm(member->m_TypeCode) != EMwForm_None &&
               MwContainerBaseCode(member->m_TypeCode) == EMwType_Class;
    }
    return false;
}
} // namespace

u32 CMwParamClass::ValueGet(void* slot, CMwMemberPath* path, CMwValueHolder* out)
{
    CMwNod* nod = *static_cast<CMwNod**>(slot);
    // With elements left, the referenced node resolves them; a null reference gives 2 and leaves
    // out untouched.
    if (HasElementsLeft(path))
        return nod ? nod->ParamGet(path, out) : MwParam_NullOrRange;
    if (out)
        out->m_Value = nod;
    return MwParam_Ok;
}

u32 CMwParamClass::ValueSet(void* slot, CMwMemberPath* path, const void* value)
{
    CMwNod** field = static_cast<CMwNod**>(slot);
    if (HasElementsLeft(path))
        return *field ? (*field)->ParamSet(path, value) : MwParam_NullOrRange;
    *field = static_cast<CMwNod*>(const_cast<void*>(value));
    return MwParam_Ok;
}

u32 CMwParamClass::ValueAdd(void* slot, CMwMemberPath* path, const void* value)
{
    CMwNod* nod = *static_cast<CMwNod**>(slot);
    if (HasElementsLeft(path))
        return nod ? nod->ParamAdd(path, value) : MwParam_NullOrRange;
    // When the path ends here, adding to a reference does nothing and succeeds.
    return MwParam_Ok;
}

u32 CMwParamClass::ValueSub(void* slot, CMwMemberPath* path, const void* value)
{
    CMwNod* nod = *static_cast<CMwNod**>(slot);
    if (HasElementsLeft(path))
        return nod ? nod->ParamSub(path, value) : MwParam_NullOrRange;
    return MwParam_Ok;
}

u32 CMwParamClass::GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out)
{
    CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return MwParam_NotFound;
    // Taking the member element moves the cursor onto whatever follows it in the caller's path.
    path->Pop(nullptr);
    // The member read alone, through a one-element path.
    CMwMemberPath single(1);
    single.Append(reinterpret_cast<uptr>(member), MwPathKind_Member);
    single.ResetCursor();
    CMwValueHolder holder;
    // The read goes through nod's own dispatch, so the member's own Get supplies the pointer.
    const u32 result = nod->ParamGet(&single, &holder);
    if (result != MwParam_Ok)
        return result;
    CMwNod* sub = static_cast<CMwNod*>(const_cast<void*>(holder.m_Value));
    *out = sub;
    // A null node is an error only when the path must go on into it; null with nothing left gives
    // 0.
    return !sub && HasElementsLeft(path) ? static_cast<u32>(MwParam_NullOrRange) : 0u;
}

void CMwParamClass::ForEachSubMember(CMwNod* nod, CMwMemberPath* in, CMwMemberPath* out, void* object,
                                     MwSubMemberCallback callback, u32 user, u32 start)
{
    if (!nod || !in || !out || !callback || !DesignatesNode(in))
        return;
    in->ResetCursor();
    CMwValueHolder holder;
    // in is read whole from its start; a failed read or a null reference ends the walk with no
    // callback.
    if (nod->ParamGet(in, &holder) != 0 || !holder.m_Value)
        return;
    const CMwNod* sub = static_cast<const CMwNod*>(holder.m_Value);
    const u32 count = sub->GetMemberCount();
    if (start >= count)
        return;
    // out becomes in followed by one member element, whose value each pass overwrites.
    MwPathSetExtended(out, in, 0, MwPathKind_Member);
    // For example, with count 5 and start 3, members 3 and 4 are visited.
    for (u32 i = 0; start + i < count; ++i)
    {
        CMwMemberInfo* member = CMwMemberInfo::FromMemberId(sub->GetMemberId(start + i));
        MwPathSetLastValue(out, reinterpret_cast<uptr>(member));
        // The cursor is reset so the callback can read out from its start.
        out->ResetCursor();
        if (callback(object, out, user) == 0)
            return;
    }
}

u32* CMwParamClass::ReservedPair(u32* a, u32* b)
{
    *a = 2;
    *b = 2;
    return a;
}
