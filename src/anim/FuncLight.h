// CFuncLight: the base of the functions that animate a light. It adds the
// wave shape its subclasses follow (a sine or a flicker) and the flicker
// window's settings; a light node holds, stores, archives and duplicates it.
#pragma once

#include "anim/FuncPlug.h"
#include "foundation/param/MwMemberInfo.h"

class GxLight;

class CFuncLight : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncLight, 0x05018000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncPlug, {0x05018000, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberFctType = ClassId;
    static constexpr u32 MemberFlickPeriod = ClassId + 1;
    static constexpr u32 MemberFlickCount = ClassId + 2;
    // Wave type, flicker window and flick count.
    static constexpr u32 ChunkWave = ClassId;

    enum EFctType : u32
    {
        EFctType_Sinus = 0,
        EFctType_Flick = 1,
    };

    CFuncLight();
    ~CFuncLight() override;

    // Sets the light to what the function gives at the phase (0 to 1);
    // nothing here. The state slot is the caller's, one per light it drives.
    virtual void Apply(f32 phase, GxLight& light, FuncApplyState& state);

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    u32 GetFctType() const { return m_FctType; }
    void SetFctType(u32 type) { m_FctType = type; }
    // Length of the flicker window, in seconds (0.1 at creation).
    f32 GetFlickPeriod() const { return m_FlickPeriod; }
    void SetFlickPeriod(f32 seconds) { m_FlickPeriod = seconds; }
    // On/off flicks in the window (2 at creation).
    u32 GetFlickCount() const { return m_FlickCount; }
    void SetFlickCount(u32 count) { m_FlickCount = count; }

protected:
    u32 m_FctType = EFctType_Sinus;
    f32 m_FlickPeriod = 0.1f;
    u32 m_FlickCount = 2;
};
