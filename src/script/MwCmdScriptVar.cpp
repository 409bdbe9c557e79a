// CMwCmdScriptVar: binding, and the get, set, add and remove of the typed
// member shared by the wrapper classes.
#include "script/MwCmdScriptVar.h"

#include "foundation/param/MwMemberPath.h"

#include <cmath>

MW_REGISTER_CLASS(CMwCmdScriptVar, CMwNod)

void CMwCmdScriptVar::SetVariable(CBlockVariable* variable)
{
    m_Variable = variable;
    // The id is built from the variable's name; a null variable leaves an empty id.
    m_Id = variable ? MwId::CreateFromName(variable->m_Name.GetText()) : MwId();
}

CBlockVariable* CMwCmdScriptVar::Bound(u32 type) const
{
    // A variable of another type counts as unbound, so Get, Set and Forward report NotFound for
    // it.
    return m_Variable && m_Variable->GetType() == type ? m_Variable : nullptr;
}

u32 CMwCmdScriptVar::GetTyped(CMwMemberPath* path, CMwValueHolder* out, u32 memberId, u32 type)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // A path whose current member is not this wrapper's member goes to the CMwNod handling.
    if (!member || member->m_MemberId != memberId)
        return CMwNod::VirtualGet(path, out);
    CBlockVariable* variable = Bound(type);
    if (!variable)
        return MwParam_NotFound;
    // The cursor is saved before the member is popped so that each failing case can restore it at
    // the end.
    const s32 cursor = path->GetCursor();
    path->Pop(nullptr);
    CMwValueHolder unused;
    // A null out gets a local holder, so the steps below still run, storage creation included.
    if (!out)
        out = &unused;
    switch (type)
    {
    case BlockVariable_Bool:
    case BlockVariable_Integer:
    case BlockVariable_Real:
        *out->Scratch<u32>() = variable->GetWord();
        out->m_Value = out->Scratch<u32>();
        return MwParam_Ok;
    case BlockVariable_Enum:
        out->m_Value = variable->GetWordAddress();
        return MwParam_Ok;
    case BlockVariable_String:
        variable->MakeStorage();
        out->m_Value = variable->GetString();
        return MwParam_Ok;
    case BlockVariable_Class:
    {
        CMwNod* nod = variable->GetNod();
        // With nothing below the member, the answer is the node pointer itself, null included.
        if (!path->HasCurrent())
        {
            out->m_Value = nod;
            return MwParam_Ok;
        }
        if (!nod)
            break;
        nod->ParamGet(path, out); // the wrapper answers 0 whatever the node answers
        return MwParam_Ok;
    }
    default:
    {
        // Vec2, Vec3, Iso4: the whole value, one component, or the length.
        const u32 n = CBlockVariable::GetFloatCount(type);
        if (!path->HasCurrent())
        {
            variable->MakeStorage();
            out->m_Value = variable->GetFloats();
            return MwParam_Ok;
        }
        u32 index = 0;
        // The next element must be an index; anything else fails and restores the cursor.
        if (path->PopIndex(&index) != MwParam_Ok)
            break;
        // A component index yields a pointer into the variable's floats: index 1 gives GetFloats()
        // + 1.
        if (index < n)
        {
            variable->MakeStorage();
            out->m_Value = variable->GetFloats() + index;
            return MwParam_Ok;
        }
        // The length is the square root of the sum of squares: (3, 4) gives 5. Iso4 has no length
        // and fails.
        if (index == MwPathIndex_Length && type != BlockVariable_Iso4)
        {
            variable->MakeStorage();
            const f32* v = variable->GetFloats();
            f32 sum = v[0] * v[0] + v[1] * v[1];
            if (type == BlockVariable_Vec3)
                sum += v[2] * v[2];
            *out->Scratch<f32>() = std::sqrt(sum);
            out->m_Value = out->Scratch<f32>();
            return MwParam_Ok;
        }
        break;
    }
    }
    // The restored cursor leaves the path as the caller gave it whenever NotFound is returned
    // after the pop.
    path->SetCursor(cursor);
    return MwParam_NotFound;
}

u32 CMwCmdScriptVar::SetTyped(CMwMemberPath* path, const void* value, u32 memberId, u32 type)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != memberId)
        return CMwNod::VirtualSet(path, value);
    CBlockVariable* variable = Bound(type);
    // A null value is accepted only for Class, where it sets the held node to null.
    if (!variable || (!value && type != BlockVariable_Class))
        return MwParam_NotFound;
    const s32 cursor = path->GetCursor();
    path->Pop(nullptr);
    switch (type)
    {
    case BlockVariable_Bool:
    case BlockVariable_Integer:
    case BlockVariable_Real:
    case BlockVariable_Enum:
        // Enum is written as a plain word here, while Get hands out the word's address.
        variable->SetWord(*static_cast<const u32*>(value));
        // m_Assigned is set on each successful write to the variable itself, never when the write
        // goes into the held node.
        variable->m_Assigned = 1;
        return MwParam_Ok;
    case BlockVariable_String:
        variable->MakeStorage();
        variable->GetString()->SetString(*static_cast<const CFastString*>(value));
        variable->m_Assigned = 1;
        return MwParam_Ok;
    case BlockVariable_Class:
    {
        if (!path->HasCurrent())
        {
            variable->SetNod(static_cast<CMwNod*>(const_cast<void*>(value)));
            variable->m_Assigned = 1;
            return MwParam_Ok;
        }
        // Into the held node: the variable itself does not change.
        CMwNod* nod = variable->GetNod();
        if (!nod)
            break;
        // Ok is returned whatever the node's ParamSet does.
        nod->ParamSet(path, value);
        return MwParam_Ok;
    }
    default:
    {
        // Vec2, Vec3, Iso4: the whole value, or the one float of a component.
        const u32 n = CBlockVariable::GetFloatCount(type);
        if (!path->HasCurrent())
        {
            variable->SetValueFrom(value);
            variable->m_Assigned = 1;
            return MwParam_Ok;
        }
        u32 index = 0;
        // An index at or past the component count fails, the length index included: a length
        // cannot be written.
        if (path->PopIndex(&index) != MwParam_Ok || index >= n)
            break;
        variable->MakeStorage();
        variable->GetFloats()[index] = *static_cast<const f32*>(value);
        variable->m_Assigned = 1;
        return MwParam_Ok;
    }
    }
    path->SetCursor(cursor);
    return MwParam_NotFound;
}

// The add flag selects ParamAdd and VirtualAdd, otherwise ParamSub and VirtualSub.
u32 CMwCmdScriptVar::ForwardTyped(CMwMemberPath* path, const void* value, u32 memberId, bool add)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != memberId)
        return add ? CMwNod::VirtualAdd(path, value) : CMwNod::VirtualSub(path, value);
    // Only a variable bound with the Class type forwards.
    CBlockVariable* variable = Bound(BlockVariable_Class);
    if (!variable)
        return MwParam_NotFound;
    const s32 cursor = path->GetCursor();
    path->Pop(nullptr);
    if (!path->HasCurrent())
        return MwParam_Ok; // nothing below the member: nothing to do
    CMwNod* nod = variable->GetNod();
    if (!nod)
    {
        // A null held node restores the cursor before reporting NotFound.
        path->SetCursor(cursor);
        return MwParam_NotFound;
    }
    if (add)
        nod->ParamAdd(path, value);
    else
        nod->ParamSub(path, value);
    // Ok is returned whatever the node's ParamAdd or ParamSub does.
    return MwParam_Ok;
}
