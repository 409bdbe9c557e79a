// CGameNod: an identified game object that knows the application it belongs
// to. Abstract: the framework's players, cut scenes and stages derive from it.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CGameApp;

class CGameNod : public CMwNod
{
    MW_DECLARE_CLASS(CGameNod, 0x03008000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Game = ClassId,
    };

    CGameNod();
    ~CGameNod() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    // Chunk ClassId: the identifier in its archive form.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CGameApp* GetGame() const { return m_Game; }
    // Set by the application when it takes the object in, cleared when it
    // lets it go (not counted).
    void SetGame(CGameApp* game) { m_Game = game; }

    MwId m_Id;
    CGameApp* m_Game = nullptr;
};
