/*
 * Fires a trigger when mobils touch its own mobil, using the contacts recorded on that mobil's
 * corpus. SwitchOn starts a test command in the contact-triggers scheme. On each of its steps,
 * TestContacts checks the collision mobil, or every active player's mobil, against the trigger
 * corpus. For each mobil in contact it records that mobil as the last collided one and calls
 * Activate. Member writes reach SetMobil and SetCollisionMobil through VirtualSet, and the inline
 * forms hand mobil references to the mobil form, resolving them once the prop has a stage.
 */
#include "game/GameTriggerContact.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameApp.h"
#include "game/GameNodLists.h"
#include "game/GamePlayer.h"
#include "game/GameStage.h"
#include "game/GameStageTriggers.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CGameTriggerContact, CGameTrigger)

namespace
{
// Mobil members take writes through VirtualSet so they pass through the setters that keep
// dependencies.
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

MwId& MobilId(CSceneMobil* mobil)
{
    return *mobil->GetMwIdPtr();
}

} // namespace

struct CGameTriggerContact::SMwMembers
{
    using C = CGameTriggerContact;
    static inline CMwMemberInfoClass Mobil =
        MwMemberClass(Member_Mobil, "Mobil", MW_FIELD(C, m_Mobil), "Mobil", ReadSetByNod, MwToolFlags_Default,
                      &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass LastCollidedMobil =
        MwMemberClass(Member_LastCollidedMobil, "LastCollidedMobil", MW_FIELD(C, m_LastCollidedMobil),
                      "Last Collided Mobil", MwAccess_Read, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass CollisionMobil =
        MwMemberClass(Member_CollisionMobil, "CollisionMobil", MW_FIELD(C, m_CollisionMobil),
                      "Collision Mobil", ReadSetByNod, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfo CollideWithAll =
        MwMemberValue(EMwType_Bool, Member_CollideWithAll, "CollideWithAll", MW_FIELD(C, m_CollideWithAll),
                      "Collide With All", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {&Mobil, &LastCollidedMobil, &CollisionMobil, &CollideWithAll};
};
MW_REGISTER_MEMBERS(CGameTriggerContact, CGameTriggerContact::SMwMembers::Table)

CGameTriggerContact::CGameTriggerContact() = default;

CGameTriggerContact::~CGameTriggerContact()
{
    // Switching off clears the active flag and stops the test command before the remaining mobil
    // dependencies are dropped.
    GameMoveDependency<CSceneMobil>(this, m_LastCollidedMobil, nullptr);
    CGameTriggerContact::SwitchOff();
    GameStopCommand(m_TestCommand);
    GameMoveDependency<CSceneMobil>(this, m_CollisionMobil, nullptr);
    GameMoveDependency<CSceneMobil>(this, m_Mobil, nullptr);
}

// ---------------------------------------------------------------------------
// Dependencies

void CGameTriggerContact::OnDependencyReleased(CMwNod* nod)
{
    // One field per call: the node tells this trigger once per entry.
    CSceneMobil** slot = nullptr;
    for (CSceneMobil** field : {&m_CollisionMobil, &m_Mobil, &m_LastCollidedMobil})
        if (!slot && nod != nullptr && static_cast<CMwNod*>(*field) == nod)
            slot = field;
    // A node that is none of the mobils may be the script, which the base handles.
    if (!slot)
    {
        CGameTrigger::OnDependencyReleased(nod);
        return;
    }
    *slot = nullptr;
    nod->DependantRemoveAndCollect(this);
}

void CGameTriggerContact::OnDependencyDestroyed(CMwNod* nod)
{
    // Every field holding the destroyed node is cleared; the base then clears the script if it
    // matches.
    for (CSceneMobil** field : {&m_CollisionMobil, &m_Mobil, &m_LastCollidedMobil})
        if (nod != nullptr && static_cast<CMwNod*>(*field) == nod)
            *field = nullptr;
    CGameTrigger::OnDependencyDestroyed(nod);
}

// ---------------------------------------------------------------------------
// Mobils

void CGameTriggerContact::PrepareItem(CSceneMobil* mobil)
{
    CHmsItem* item = mobil->GetItem();
    if (!item)
        return;
    // An item outside every group joins the detection group and any other group is kept. Contact
    // interest is set to minimal in every case.
    if (item->GetCollisionGroup() == EHmsCollisionGroup_None)
        item->SetCollisionGroup(EHmsCollisionGroup_Detection);
    item->SetContactInterest(EHmsContactInterest_Minimal);
}

void CGameTriggerContact::SetMobil(CSceneMobil* mobil)
{
    // Setting the same mobil again does nothing, so there is no renaming and no item change.
    if (mobil == m_Mobil)
        return;
    GameMoveDependency(this, m_Mobil, mobil);
    if (!mobil)
        return;
    // A mobil without an identifier is named after the trigger: trigger "Trigger3" gives mobil
    // "MobilTrigger3".
    if (MobilId(mobil).IsUnassigned())
    {
        CFastString name("Mobil");
        name.Append(m_Id.GetName());
        MobilId(mobil) = MwId::CreateFromName(name.GetText());
    }
    PrepareItem(mobil);
}

void CGameTriggerContact::SetLastCollidedMobil(CSceneMobil* mobil)
{
    GameMoveDependency(this, m_LastCollidedMobil, mobil);
}

void CGameTriggerContact::SetCollisionMobil(CSceneMobil* mobil)
{
    GameMoveDependency(this, m_CollisionMobil, mobil);
    m_CollideWithAll = m_CollisionMobil == nullptr ? 1 : 0;
}

u32 CGameTriggerContact::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    // Each mobil member goes through the mobil form's helper with its matching setter. Any other
    // member goes to the base, which handles Script.
    if (memberId == Member_Mobil)
        return CGameTriggerMobilForm::SetMobilMember(path, value, m_Mobil,
                                                     [this](CSceneMobil* mobil) { SetMobil(mobil); });
    if (memberId == Member_CollisionMobil)
        return CGameTriggerMobilForm::SetMobilMember(
            path, value, m_CollisionMobil, [this](CSceneMobil* mobil) { SetCollisionMobil(mobil); });
    return CGameTrigger::VirtualSet(path, value);
}

// ---------------------------------------------------------------------------
// Switching and the contact test

void CGameTriggerContact::SwitchOn()
{
    CGameTrigger::SwitchOn();
    // The command is made once; while it is still held, it is installed again instead of being
    // made a second time.
    if (!m_TestCommand)
        GameStartCommand(m_TestCommand, this, &CGameTriggerContact::TestContacts, EMwScheme_ContactTriggers);
    else
        m_TestCommand->Install();
    if (!m_Mobil)
        return;
    PrepareItem(m_Mobil);
    if (CPlugTree* tree = m_Mobil->GetTree())
        tree->SetFlag(CPlugTree::Flag_IsCollidable, true);
}

void CGameTriggerContact::SwitchOff()
{
    CGameTrigger::SwitchOff();
    GameStopCommand(m_TestCommand);
}

// Runs only with a mobil, switched on, and something to test. The trigger
// mobil's corpus C is its item's corpus in the zone of its sector; with
// CollideWithAll every active player's mobil of the stage's game is tested
// against C in the players' order, otherwise the collision mobil. Anything
// missing on the way (sector, zone, corpus, prop, stage, game, a player's
// mobil) tests nothing.
void CGameTriggerContact::TestContacts()
{
    if (!m_Mobil || !m_IsActive || (!m_CollisionMobil && !m_CollideWithAll))
        return;
    CSceneSector* sector = m_Mobil->GetSector();
    CHmsZone* zone = sector ? sector->GetZone() : nullptr;
    CHmsCorpus* corpus = zone && m_Mobil->GetItem() ? m_Mobil->GetItem()->FindCorpus(zone) : nullptr;
    if (!corpus)
        return;
    // A script run by Activate may let go of this trigger: it stays until
    // the test is over.
    const CMwNodRef<CGameTriggerContact> keep(this);
    if (!m_CollideWithAll)
    {
        TestContactWith(m_CollisionMobil, corpus);
        return;
    }
    CGameStageTriggers* prop = GetStageProp();
    CGameStage* stage = prop ? prop->GetStage() : nullptr;
    CGameApp* game = stage ? stage->GetGame() : nullptr;
    if (!game)
        return;
    // The player count is read on every pass. Each active player in contact fires Activate once in
    // this step.
    for (u32 i = 0; i < game->GetPlayerCount(); ++i)
    {
        CGamePlayer* player = game->GetPlayer(i);
        if (player && player->IsActive() && player->GetMobil())
            TestContactWith(player->GetMobil(), corpus);
    }
}

void CGameTriggerContact::TestContactWith(CSceneMobil* mobil, CHmsCorpus* corpus)
{
    if (!mobil || !corpus || !mobil->GetItem())
        return;
    // The tested mobil needs a corpus in the trigger corpus's zone, since contacts are matched
    // corpus to corpus.
    CHmsCorpus* own = mobil->GetItem()->FindCorpus(corpus->GetZone());
    if (!own)
        return;
    for (const CHmsContact& contact : corpus->GetContacts())
    {
        if (contact.m_OtherCorpus != own)
            continue;
        // The last collided mobil is set before Activate, so the script and subclasses such as the
        // bumper see which mobil touched. Returning at the first match means one mobil fires once
        // per call.
        GameMoveDependency(this, m_LastCollidedMobil, mobil);
        Activate();
        return;
    }
}

// ---------------------------------------------------------------------------
// Chunk and inline forms

u32 CGameTriggerContact::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameTrigger::ArchiveChunk(ar, chunkId);
    ar.ArchiveBool(&m_CollideWithAll);
    return 0;
}

void CGameTriggerContact::ArchiveOldInline(CClassicArchive& ar)
{
    ArchiveInlineForm(ar, false);
    // When a bumper or force field is read, the mobil's group is set to none after resolving,
    // which may have put it in detection.
    if (m_MobilOutOfCollisionWhenRead && !ar.IsWriting())
        ClearMobilGroup();
}

void CGameTriggerContact::ArchiveInline(CClassicArchive& ar)
{
    CGameTrigger::ArchiveInline(ar);
    // After the base word comes one more u32 of this class (0 written, dropped when read), then
    // the current mobil form, then a last u32 for the bumper and force field.
    u32 word = 0;
    ar.ArchiveNat32(&word);
    ArchiveInlineForm(ar, true);
    if (!m_MobilOutOfCollisionWhenRead)
        return;
    u32 extra = 0;
    ar.ArchiveNat32(&extra);
    if (!ar.IsWriting())
        ClearMobilGroup();
}

void CGameTriggerContact::ClearMobilGroup()
{
    if (m_Mobil && m_Mobil->GetItem())
        m_Mobil->GetItem()->SetCollisionGroup(EHmsCollisionGroup_None);
}

// The mobils part of both forms (see CGameTriggerMobilForm).
void CGameTriggerContact::ArchiveInlineForm(CClassicArchive& ar, bool current)
{
    m_MobilForm.Archive(ar, current, m_Mobil, m_CollisionMobil);
    // Read forms are resolved at once; without a stage, the references stay pending until the
    // stage calls ResolveInlineRefs.
    if (!ar.IsWriting())
        ResolveInlineRefs();
}

void CGameTriggerContact::ResolveInlineRefs()
{
    // Pending is taken before resolving, so the group is cleared only on the call that actually
    // binds the references. The clear also runs after SetMobil, whose item preparation would
    // otherwise move a group of none to detection.
    const bool pending = HasPendingInlineRefs();
    CGameStageTriggers* prop = GetStageProp();
    m_MobilForm.Resolve(
        prop ? prop->GetStage() : nullptr, [this](CSceneMobil* mobil) { SetMobil(mobil); },
        [this](CSceneMobil* mobil) { SetCollisionMobil(mobil); });
    if (m_MobilOutOfCollisionWhenRead && pending && !HasPendingInlineRefs())
        ClearMobilGroup();
}
