// CSceneToyVehicleTunings: the ordered list of a vehicle's tunings with the
// index of the current one. The list always holds at least one tuning (a
// default one made at construction, or when a file gave none) and keeps its
// current index below its count; null and non-tuning references are never
// stored. Its owner (the vehicle, not counted) recomputes its inertia after
// every set made through the Tunings member.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CSceneToyVehicle;
class CSceneToyVehicleTuning;

class CSceneToyVehicleTunings : public CMwNod
{
    MW_DECLARE_CLASS(CSceneToyVehicleTunings, 0x0A030000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 Member_Tunings = ClassId;
    static constexpr u32 ChunkVersion = 10;

    CSceneToyVehicleTunings();
    ~CSceneToyVehicleTunings() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Appends a tuning (anything else, or null, is refused: false).
    bool Add(CMwNod* nod);
    // Does nothing below two tunings or past the count; the current index
    // steps back when it is at or past the new count and not 0.
    void Remove(u32 index);
    CSceneToyVehicleTuning* GetCurrent() const;
    CSceneToyVehicleTuning* GetTuning(u32 index) const { return m_Tunings[index].Get(); }
    u32 GetCount() const { return m_Tunings.GetCount(); }
    u32 GetCurrentIndex() const { return m_CurrentIndex; }
    // Clamped below the count.
    void SetCurrentIndex(u32 index);
    void SetOwner(CSceneToyVehicle* owner) { m_Owner = owner; }
    CSceneToyVehicle* GetOwner() const { return m_Owner; }

private:
    void NotifyOwner();
    // At least one tuning, the index below the count.
    void Repair();

    CFastBuffer<CMwNodRef<CSceneToyVehicleTuning>> m_Tunings;
    u32 m_CurrentIndex = 0;
    CSceneToyVehicle* m_Owner = nullptr; // not counted
};
