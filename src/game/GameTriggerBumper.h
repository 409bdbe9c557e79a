// CGameTriggerBumper: pushes the mobil that touches it away with an impulse
// of Intensity along Direction (world axes), once per continuous touch. It
// stays on; each mobil it activated for is remembered with the step time of
// its last activation (plain pointers, compared only, never removed), and a
// mobil already in contact at the previous step of the contact scheme is
// not pushed again.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "game/GameTriggerContact.h"
#include "geometry/GmVec3.h"

class CGameTriggerBumper : public CGameTriggerContact
{
    MW_DECLARE_CLASS(CGameTriggerBumper, 0x0302B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTriggerContact, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Intensity = ClassId,
    };
    // A mobil the bumper activated for and the step time of that activation.
    struct SBump
    {
        CSceneMobil* m_Mobil = nullptr; // compared only
        u32 m_Time = 0;
    };

    CGameTriggerBumper();
    ~CGameTriggerBumper() override;

    // Chunk ClassId: float Intensity, then Direction's x, y, z.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The contact trigger's, then the mobil's collision group 0 and its
    // contact interest 1.
    void SwitchOff() override;
    // The script, then the bump (see the source).
    void Activate() override;
    void SetMobilVisible(bool visible) override;

    const CFastBuffer<SBump>& GetBumpList() const { return m_BumpList; }

    f32 m_Intensity = 1000.f;
    GmVec3 m_Direction{0.f, 1.f, 0.f};

private:
    CFastBuffer<SBump> m_BumpList;
};
