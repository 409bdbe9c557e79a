// CGameTriggerContact: a trigger that watches the contacts the physics step
// leaves on its own mobil (the trigger mobil) and fires when a chosen mobil
// (the collision mobil), or any active player's mobil, touches it. While on,
// a test command runs TestContacts in the timed scheme of the contact
// triggers; every step on which a tested mobil is in contact fires again.
//
// The three mobils are held as dependencies: when one of them is released
// by everything else, the trigger forgets it. A mobil the inline form
// stored by itself is made by the trigger, which keeps it counted.
//
// The inline forms name the mobils by name (old) or identifier (current).
// They are resolved in the scene of the prop's stage; a prop read before a
// stage adopts it keeps them until the stage calls ResolveInlineRefs.
#pragma once

#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameTrigger.h"
#include "game/GameTriggerMobilForm.h"

class CHmsCorpus;
class CHmsZone;
class CSceneMobil;

class CGameTriggerContact : public CGameTrigger
{
    MW_DECLARE_CLASS(CGameTriggerContact, 0x03028000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CGameTrigger, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Mobil = ClassId,
        Member_LastCollidedMobil,
        Member_CollisionMobil,
        Member_CollideWithAll,
    };
    // Mobil flags of the inline forms.
    enum : u8
    {
        InlineHasMobil = CGameTriggerMobilForm::HasMobil,
        InlineMobilByRef = CGameTriggerMobilForm::MobilByRef,
    };

    CGameTriggerContact();
    ~CGameTriggerContact() override;

    void OnDependencyReleased(CMwNod* nod) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Chunk ClassId: CollideWithAll.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void ArchiveOldInline(CClassicArchive& ar) override;
    void ArchiveInline(CClassicArchive& ar) override;
    // Installs the test command (made once) and prepares the mobil's item
    // and root tree for contacts.
    void SwitchOn() override;
    // Uninstalls and forgets the test command.
    void SwitchOff() override;
    void ResolveInlineRefs() override;

    // ---- Operation added ----
    // Depends on the new mobil instead of the old one; an unnamed mobil is
    // named "Mobil" + the trigger's identifier text; its item is prepared.
    virtual void SetMobil(CSceneMobil* mobil);

    // Depends on the mobil as the last one in contact, as the contact test
    // leaves it (for rules run outside a physics step).
    void SetLastCollidedMobil(CSceneMobil* mobil);
    // CollideWithAll becomes true exactly when the mobil is none.
    void SetCollisionMobil(CSceneMobil* mobil);
    // One step of the test command (see the source).
    void TestContacts();
    // Fires when the mobil's corpus in the zone of corpus is among the
    // corpus's contacts.
    void TestContactWith(CSceneMobil* mobil, CHmsCorpus* corpus);

    CSceneMobil* GetMobil() const { return m_Mobil; }
    CSceneMobil* GetCollisionMobil() const { return m_CollisionMobil; }
    CSceneMobil* GetLastCollidedMobil() const { return m_LastCollidedMobil; }
    CMwCmdFastCall* GetTestCommand() const { return m_TestCommand.Get(); }
    bool HasPendingInlineRefs() const { return m_MobilForm.HasPending(); }

    u32 m_CollideWithAll = 1;

protected:
    // The bumper's and force field's forms: one more u32 after the current
    // inline form (0 written, ignored when read), and the mobil's collision
    // group 0 once read, or once bound when the stage binds it late.
    void KeepMobilOutOfCollisionWhenRead() { m_MobilOutOfCollisionWhenRead = true; }
    void ClearMobilGroup();

private:
    void ArchiveInlineForm(CClassicArchive& ar, bool current);
    static void PrepareItem(CSceneMobil* mobil);

    CMwNodRef<CMwCmdFastCall> m_TestCommand;
    CSceneMobil* m_CollisionMobil = nullptr;    // a dependency
    CSceneMobil* m_Mobil = nullptr;             // a dependency
    CSceneMobil* m_LastCollidedMobil = nullptr; // a dependency

    CGameTriggerMobilForm m_MobilForm; // what the inline forms name
    bool m_MobilOutOfCollisionWhenRead = false;
};
