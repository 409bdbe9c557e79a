/*
 * Keeps a vehicle's tunings as a buffer of node references with a current index, and reflects the
 * buffer as the container member "Tunings". Set, add and remove on that member go through
 * VirtualSet, VirtualAdd and VirtualSub. A path that goes further than an element is passed on to
 * that tuning's own members. Writing the archive puts out the version, the count, each reference
 * and the current index. Reading checks the count against the remaining bytes, keeps only tunings,
 * and then calls Repair so the list is non-empty and the index is in range.
 */
#include "scene/toys/SceneToyVehicleTunings.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "scene/toys/SceneToyVehicle.h"
#include "scene/toys/SceneToyVehicleTuning.h"

#include <utility>

MW_REGISTER_CLASS(CSceneToyVehicleTunings, CMwNod)

static_assert(sizeof(CMwNodRef<CSceneToyVehicleTuning>) == sizeof(CMwNod*),
              "Tunings is reflected as a buffer of nodes");

struct CSceneToyVehicleTunings::SMwMembers
{
    using C = CSceneToyVehicleTunings;
    // Reading goes straight to the buffer, but every set, add and sub goes through the virtual
    // methods, so the tuning-only and at-least-one rules hold. Elements themselves are readable
    // and writable.
    static inline CMwMemberInfoContainer Tunings =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Tunings, "Tunings",
                          MW_FIELD(C, m_Tunings), "Tunings",
                          MwAccess_Read | MwAccess_VirtualSet | MwAccess_Add | MwAccess_VirtualAdd |
                              MwAccess_Sub | MwAccess_VirtualSub,
                          MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "Tuning",
                          &CSceneToyVehicleTuning::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Tunings};
};
MW_REGISTER_MEMBERS(CSceneToyVehicleTunings, CSceneToyVehicleTunings::SMwMembers::Table)

namespace
{
// Returns null both for a null node and for a node of another class. Callers use this to refuse
// anything that is not a tuning.
CSceneToyVehicleTuning* AsTuning(CMwNod* nod)
{
    return nod && nod->IsKindOf(CSceneToyVehicleTuning::ClassId) ? static_cast<CSceneToyVehicleTuning*>(nod)
                                                                 : nullptr;
}
} // namespace

CSceneToyVehicleTunings::CSceneToyVehicleTunings()
{
    // Starting with one default tuning lets GetCurrent find a tuning from the start.
    m_Tunings.Add(CMwNodRef<CSceneToyVehicleTuning>(new CSceneToyVehicleTuning));
}

CSceneToyVehicleTunings::~CSceneToyVehicleTunings() = default;

CSceneToyVehicleTuning* CSceneToyVehicleTunings::GetCurrent() const
{
    // Returns null rather than reading past the end when the index is out of range.
    return m_CurrentIndex < m_Tunings.GetCount() ? m_Tunings[m_CurrentIndex].Get() : nullptr;
}

void CSceneToyVehicleTunings::SetCurrentIndex(u32 index)
{
    // For example, with 3 tunings SetCurrentIndex(7) clamps the index to 2.
    m_CurrentIndex = index < m_Tunings.GetCount() ? index : m_Tunings.GetCount() - 1;
}

bool CSceneToyVehicleTunings::Add(CMwNod* nod)
{
    CSceneToyVehicleTuning* tuning = AsTuning(nod);
    if (!tuning)
        return false;
    m_Tunings.Add(CMwNodRef<CSceneToyVehicleTuning>(tuning));
    return true;
}

// For example, with 3 tunings, current index 2 and Remove(0): the last two tunings shift down and
// the count becomes 2. Since 2 >= 2, the current index becomes 1.
void CSceneToyVehicleTunings::Remove(u32 index)
{
    const u32 count = m_Tunings.GetCount();
    if (count < 2 || index >= count)
        return;
    // Moving each later tuning down one place keeps the order of those that remain.
    for (u32 k = index; k + 1 < count; ++k)
        m_Tunings[k] = std::move(m_Tunings[k + 1]);
    m_Tunings[count - 1].Reset();
    m_Tunings.RemoveLast();
    if (m_CurrentIndex >= count - 1 && m_CurrentIndex != 0)
        --m_CurrentIndex;
}

// Restores both rules after a read: a default tuning is added if none were read, and the index is
// pulled back to the last tuning.
void CSceneToyVehicleTunings::Repair()
{
    if (m_Tunings.GetCount() == 0)
        m_Tunings.Add(CMwNodRef<CSceneToyVehicleTuning>(new CSceneToyVehicleTuning));
    if (m_CurrentIndex >= m_Tunings.GetCount())
        m_CurrentIndex = m_Tunings.GetCount() - 1;
}

void CSceneToyVehicleTunings::NotifyOwner()
{
    // The owner can be unset, and then the call does nothing.
    if (m_Owner)
        m_Owner->UpdateInertiaParams();
}

// Handles two path shapes: Tunings[i].member is passed to tuning i's ParamSet, and Tunings[i]
// alone replaces element i with the given node.
u32 CSceneToyVehicleTunings::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Tunings)
        return CMwNod::VirtualSet(path, value);
    // Drops the Tunings step so that the index is the next thing on the path.
    path->Pop(nullptr);
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok || index >= m_Tunings.GetCount())
        return MwParam_NullOrRange;
    u32 result = MwParam_Ok;
    if (path->HasCurrent())
        result = m_Tunings[index]->ParamSet(path, value);
    else
    {
        CSceneToyVehicleTuning* tuning = AsTuning(static_cast<CMwNod*>(const_cast<void*>(value)));
        if (!tuning)
            return MwParam_NullOrRange; // the list stores tunings only
        m_Tunings[index] = CMwNodRef<CSceneToyVehicleTuning>(tuning);
    }
    // Runs after either kind of set, even when the tuning's ParamSet returned an error; that
    // result is passed back unchanged.
    NotifyOwner();
    return result;
}

u32 CSceneToyVehicleTunings::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Tunings)
        return CMwNod::VirtualAdd(path, value);
    path->Pop(nullptr);
    // A path that goes on past Tunings must name an element index and then a member inside it;
    // only the bare Tunings path appends a node.
    if (path->HasCurrent())
    {
        u32 index = 0;
        if (path->PopIndex(&index) != MwParam_Ok || index >= m_Tunings.GetCount() || !path->HasCurrent())
            return MwParam_NullOrRange;
        return m_Tunings[index]->ParamAdd(path, value);
    }
    // The value is taken as a node, and Add refuses anything but a tuning.
    return Add(static_cast<CMwNod*>(const_cast<void*>(value))) ? MwParam_Ok : MwParam_NullOrRange;
}

u32 CSceneToyVehicleTunings::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Tunings)
        return CMwNod::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // Returns MwParam_Ok even when Remove leaves the list unchanged because it holds only one
    // tuning.
    if (!MwPopElementIndex(path, value, index) || index >= m_Tunings.GetCount())
        return MwParam_NullOrRange;
    Remove(index);
    return MwParam_Ok;
}

u32 CSceneToyVehicleTunings::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The version is written as ChunkVersion; on reading, the value read is not used further.
    u32 version = ChunkVersion;
    ar.ArchiveNat32(&version);
    if (ar.IsWriting())
    {
        u32 count = m_Tunings.GetCount();
        ar.WriteNat32(&count);
        for (CMwNodRef<CSceneToyVehicleTuning>& tuning : m_Tunings)
        {
            CMwNod* nod = tuning.Get();
            ar.ArchiveNodRef(nod);
        }
        ar.WriteNat32(&m_CurrentIndex);
        return 0;
    }
    u32 count = 0;
    ar.ReadNat32(&count);
    // Each reference takes at least 4 bytes (a text line at least 2).
    const CClassicBuffer* stream = ar.GetBuffer();
    // For example, a binary count of 1000 needs at least 4000 bytes left. This rejects a huge
    // count before Reserve allocates for it.
    const u64 least = ar.IsText() ? 2u : 4u;
    if (!stream || static_cast<u64>(count) * least > stream->GetRemaining())
    {
        CFastString text;
        text.Format("VehicleTunings: %u tunings beyond the bytes that remain", count);
        throw CClassicBufferException(0, text);
    }
    // The references are gathered aside, so m_Tunings is replaced only after every reference and
    // the index have been read.
    CFastBuffer<CMwNodRef<CSceneToyVehicleTuning>> read;
    read.Reserve(count);
    u32 dropped = 0;
    for (u32 k = 0; k < count; ++k)
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        if (CSceneToyVehicleTuning* tuning = AsTuning(nod))
            read.Add(CMwNodRef<CSceneToyVehicleTuning>(tuning));
        else
            ++dropped;
    }
    u32 index = 0;
    ar.ReadNat32(&index);
    if (dropped)
    {
        LogLine.Clear();
        LogLine.AppendFormat("VehicleTunings: %u references that are no tuning dropped\r\n", dropped);
        LogFlush();
    }
    // If every reference was dropped, the list is empty until Repair adds a default tuning. For
    // example, 2 references with one dropped and index 1 end as one tuning with index 0.
    m_Tunings.Clear();
    m_Tunings = std::move(read);
    m_CurrentIndex = index;
    Repair();
    return 0;
}
