// CGameMobil: the game's handle on one scene mobil with the location where
// it belongs when a level or race starts. Stored with the level.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"

class CSceneMobil;

class CGameMobil : public CMwNod
{
    MW_DECLARE_CLASS(CGameMobil, 0x03007000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Mobil = ClassId,
    };

    CGameMobil();
    ~CGameMobil() override;

    // Mobil: at the end of the path SetMobil, further on a member of the
    // current mobil.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Chunk ClassId: the saved location (12 reals), then the mobil.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Keeps the mobil (counted), releasing the old one; none leaves none.
    void SetMobil(CSceneMobil* mobil);
    // SavedLocation := the mobil's location; nothing without a mobil.
    void SaveLocation();
    // Puts the mobil at SavedLocation; nothing without a mobil.
    void RestoreLocation();
    // The live location of the first corpus of the mobil's item when there
    // is one, else SavedLocation.
    GmIso4 GetLocation() const;

    CSceneMobil* GetMobil() const { return m_Mobil; }
    const GmIso4& GetSavedLocation() const { return m_SavedLocation; }

private:
    // The 12 reals of SavedLocation: the rotation row by row, then the
    // translation.
    void ArchiveLocation(CClassicArchive& ar);

public:
    CSceneMobil* m_Mobil = nullptr; // counted
    GmIso4 m_SavedLocation;         // identity at construction
};
