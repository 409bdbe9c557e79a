// CManoeuvre: one step of a crew manoeuvre: how long it lasts, how much the
// boat slows while it runs and which crew action plays. The boat owns a
// table of them, named by their id.
#pragma once

#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CManoeuvre : public CMwNod
{
    MW_DECLARE_CLASS(CManoeuvre, 0x0A108000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 NoAction = 0xFFFFFFFFu;
    static constexpr u32 Member_Duree = ClassId;
    static constexpr u32 Member_Ralentisement = ClassId + 1;
    static constexpr u32 Member_ActionIndex = ClassId + 2;

    CManoeuvre() = default;
    ~CManoeuvre() override = default;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    f32 m_fDuree = 1.0f;         // seconds
    f32 m_fRalentisement = 1.0f; // factor on the boat's target speed
    u32 m_ActionIndex = NoAction;
    MwId m_Id;
    u32 m_Extra = 0; // not archived
};
