// CGalevinCheckPoint: a contact trigger of the second racing mode's race;
// the checkpoints form a chain through NextCheckPoint, held as a
// dependency. Fired, it runs its script, then the application of the
// trigger's stage applies the checkpoint and lap rule.
//
// Chunk ClassId: NextCheckPoint as a node reference (another class is let go
// and the slot left empty).
#pragma once

#include "game/GameTriggerContact.h"

class CGalevinCheckPoint : public CGameTriggerContact
{
    MW_DECLARE_CLASS(CGalevinCheckPoint, 0x03063000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTriggerContact, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_NextCheckPoint = ClassId,
    };

    CGalevinCheckPoint();
    ~CGalevinCheckPoint() override;

    // A released NextCheckPoint is cleared; other nodes go to the contact
    // trigger's (its mobils).
    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    // NextCheckPoint through SetNextCheckPoint (a longer path sets a member
    // of the checkpoint held); the rest to the contact trigger's.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The script, then the application's checkpoint rule.
    void Activate() override;

    // Watches the checkpoint as a dependency in place of the old one.
    void SetNextCheckPoint(CGalevinCheckPoint* checkPoint);
    CGalevinCheckPoint* GetNextCheckPoint() const { return m_NextCheckPoint; }

private:
    CGalevinCheckPoint* m_NextCheckPoint = nullptr; // a dependency
};
