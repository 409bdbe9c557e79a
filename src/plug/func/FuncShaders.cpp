/*
 * Implements the shader-function list as a counted array of CFuncShader pointers whose entries may
 * be null. It provides reflected add, set and remove, one archive chunk, and forwarding of the
 * shader-function calls to each entry. IsAllowedElement gates every way an element gets in:
 * AddFuncShader, VirtualSet, VirtualAdd and the chunk read. It refuses any CFuncShaders, so
 * forwarding never recurses. Every reference goes through MwStoreRef, and ReleaseAll drops them
 * all before the destructor or a chunk read replaces the array.
 */
#include "plug/func/FuncShaders.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_CLASS(CFuncShaders, CFuncShader)

struct CFuncShaders::SMwMembers
{
    using C = CFuncShaders;
    // The Virtual access flags send set, add and sub on this array to the overrides below, which
    // keep the no-list and listed-once rules.
    static inline CMwMemberInfoContainer FuncShaders = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), MemberFuncShaders, "FuncShaders",
        MW_FIELD(C, m_FuncShaders), "FuncShaders",
        MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
            MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "FuncShader", &CFuncShader::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&FuncShaders};
};
MW_REGISTER_MEMBERS(CFuncShaders, CFuncShaders::SMwMembers::Table)

CFuncShaders::CFuncShaders() = default;

CFuncShaders::~CFuncShaders()
{
    // Each entry's reference is released before the array goes away.
    ReleaseAll();
}

void CFuncShaders::ReleaseAll()
{
    // Each slot is cleared through MwStoreRef so its reference is dropped; the array is then
    // emptied, so a refill (the chunk read) starts from a count of 0.
    for (CFuncShader*& func : m_FuncShaders)
        MwStoreRef(func, nullptr);
    m_FuncShaders.Clear();
}

bool CFuncShaders::IsAllowedElement(const CMwNod* nod)
{
    // Null passes so that an element can be set to none. The second test refuses any list, this
    // one included, since CFuncShaders is itself a CFuncShader.
    return !nod || (nod->IsKindOf(CFuncShader::ClassId) && !nod->IsKindOf(CFuncShaders::ClassId));
}

bool CFuncShaders::IsListed(const CFuncShader* func) const
{
    // Linear search by pointer, used to keep each function listed once.
    for (const CFuncShader* held : m_FuncShaders)
        if (held == func)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// The list
bool CFuncShaders::AddFuncShader(CFuncShader* func)
{
    // IsAllowedElement alone would accept null, hence the extra null test. Example: adding F twice
    // leaves one entry, and the second call returns false.
    if (!func || !IsAllowedElement(func) || IsListed(func))
        return false;
    const u32 count = m_FuncShaders.GetCount();
    m_FuncShaders.SetCount(count + 1);
    // The new slot is nulled before MwStoreRef so the store never sees an unset value as a
    // previous reference.
    m_FuncShaders[count] = nullptr;
    MwStoreRef(m_FuncShaders[count], func);
    return true;
}

void CFuncShaders::RemoveFuncShader(u32 index)
{
    if (index >= m_FuncShaders.GetCount())
        return;
    // Release first, then close the gap; later entries shift down by one, so their indices change.
    MwStoreRef(m_FuncShaders[index], nullptr);
    m_FuncShaders.RemoveRange(index, 1);
}

void CFuncShaders::UpdatePeriodFromElements()
{
    // Only positive periods count. Example: periods 0.5 and 2 give 2; an empty list, or one where
    // every period is 0 or less, gives 1.
    f32 largest = 0.0f;
    for (const CFuncShader* func : m_FuncShaders)
        if (func && func->GetPeriod() > largest)
            largest = func->GetPeriod();
    SetPeriod(largest == 0.0f ? 1.0f : largest);
}

// ---------------------------------------------------------------------------
// The shader function (null entries skipped; the count is read again at
// every step, so a function that changes the list cannot run past its end)
u32 CFuncShaders::AcceptsShader(CMwNod* shader)
{
    // The first refusing function makes the list refuse, and the loop stops there, so later
    // functions are not asked.
    for (u32 i = 0; i < m_FuncShaders.GetCount(); ++i)
        if (CFuncShader* func = m_FuncShaders[i]; func && !func->AcceptsShader(shader))
            return 0;
    return 1;
}

void CFuncShaders::UpdateAtTime(u32 timeMs, CMwNod* shader)
{
    for (u32 i = 0; i < m_FuncShaders.GetCount(); ++i)
        if (CFuncShader* func = m_FuncShaders[i])
            func->UpdateAtTime(timeMs, shader);
}

void CFuncShaders::Apply(f32 phase, CMwNod* shader)
{
    // Entries run in list order, so a later function's writes to the shader come after an earlier
    // one's.
    for (u32 i = 0; i < m_FuncShaders.GetCount(); ++i)
        if (CFuncShader* func = m_FuncShaders[i])
            func->Apply(phase, shader);
}

void CFuncShaders::Unapply(CMwNod* shader)
{
    for (u32 i = 0; i < m_FuncShaders.GetCount(); ++i)
        if (CFuncShader* func = m_FuncShaders[i])
            func->Unapply(shader);
}

// ---------------------------------------------------------------------------
// Reflected access
u32 CFuncShaders::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Other members go to the base. For FuncShaders the member step is popped and an index must
    // follow, so a set of the whole array is refused.
    if (MwCurrentMemberId(path) != MemberFuncShaders)
        return CFuncShader::VirtualSet(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok || index >= m_FuncShaders.GetCount())
        return MwParam_NullOrRange; // the whole array is not assigned
    // A path that goes on past the index is forwarded into that element; a null element there
    // gives NullOrRange.
    if (path->HasCurrent())
        return m_FuncShaders[index] ? m_FuncShaders[index]->ParamSet(path, value) : u32{MwParam_NullOrRange};
    // The value is taken as a node pointer. A node that is not a shader function, or is a list,
    // gives NotFound; null is let through to clear the slot.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!IsAllowedElement(nod))
        return MwParam_NotFound;
    CFuncShader* func = static_cast<CFuncShader*>(nod);
    // Storing a function into its own slot is allowed, but one held at another index is refused.
    // Example: for list [F, G], setting element 1 to F gives NullOrRange and nothing changes.
    if (func && func != m_FuncShaders[index] && IsListed(func))
        return MwParam_NullOrRange;
    MwStoreRef(m_FuncShaders[index], func);
    return MwParam_Ok;
}

u32 CFuncShaders::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberFuncShaders)
        return CFuncShader::VirtualAdd(path, value);
    path->Pop(nullptr);
    // With more path, the index selects the element whose own add takes the rest; without it, the
    // value itself is appended.
    if (path->HasCurrent())
    {
        u32 index = 0;
        if (path->PopIndex(&index) != MwParam_Ok || index >= m_FuncShaders.GetCount() ||
            !m_FuncShaders[index])
            return MwParam_NullOrRange;
        return m_FuncShaders[index]->ParamAdd(path, value);
    }
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null is refused here although IsAllowedElement admits it, so an add never appends an empty
    // entry. AddFuncShader's result is ignored, so adding a listed function returns Ok with the
    // list unchanged.
    if (!nod || !IsAllowedElement(nod))
        return MwParam_NotFound;
    AddFuncShader(static_cast<CFuncShader*>(nod));
    return MwParam_Ok;
}

u32 CFuncShaders::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberFuncShaders)
        return CFuncShader::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // MwPopElementIndex, given both the path and the value, yields the index; any index past the
    // count is refused.
    if (!MwPopElementIndex(path, value, index) || index >= m_FuncShaders.GetCount())
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return m_FuncShaders[index] ? m_FuncShaders[index]->ParamSub(path, value) : u32{MwParam_NullOrRange};
    // Without more path, the element is released and removed, and the later ones shift down.
    RemoveFuncShader(index);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Chunk: u32 count, then the references. A read takes the functions only
// once all are read and each is null or a shader function that is not a
// list; otherwise it fails, holding nothing of what it read.
u32 CFuncShaders::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkFuncShaders)
        return CFuncShader::ArchiveChunk(ar, chunkId);
    // On a write, count is the array's size; on a read, it is replaced by the count stored in the
    // file.
    u32 count = m_FuncShaders.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = m_FuncShaders[i];
            ar.ArchiveNodRef(nod);
        }
        return 0;
    }
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Shader function list");
    // Entries are read into a separate array, so a failure thrown mid-read leaves the current list
    // as it was.
    CExactArray<CMwNod*> read;
    read.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        read[i] = nullptr;
    for (u32 i = 0; i < count; ++i)
    {
        ar.ArchiveNodRef(read[i]);
        // This is the same gate as for adds; a list, or any node that is not a shader function,
        // stops the read at index i.
        if (!IsAllowedElement(read[i]))
            FuncThrowRead("Shader function list", "not a shader function, or a list, at", i);
    }
    // Only once every entry has passed is the old list released and replaced; each slot starts
    // null before MwStoreRef, as in AddFuncShader.
    ReleaseAll();
    m_FuncShaders.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        m_FuncShaders[i] = nullptr;
        MwStoreRef(m_FuncShaders[i], static_cast<CFuncShader*>(read[i]));
    }
    return 0;
}
