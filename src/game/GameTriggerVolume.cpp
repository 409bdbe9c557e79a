/*
 * Holds a volume trigger's trigger mobil and collision mobil as dependencies, and runs a test
 * command in the contact-triggers scheme while the trigger is on. SwitchOn creates that command
 * the first time and reinstalls it afterwards, and readies the mobil's item for detection;
 * SwitchOff stops the command and takes the item out of collision. Mobils arrive through SetMobil
 * and SetCollisionMobil, through the Mobil and CollisionMobil members by way of
 * CGameTriggerMobilForm::SetMobilMember, or from the inline archive forms. On a read, those forms
 * resolve their stored references against the stage of the trigger's prop, using the same two
 * setters.
 */
#include "game/GameTriggerVolume.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameNodLists.h"
#include "game/GameRecording.h"
#include "game/GameStageTriggers.h"
#include "hms/HmsItem.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CGameTriggerVolume, CGameTrigger)

namespace
{
// Fields with this access are written through VirtualSet rather than directly, so a new mobil
// always goes through its setter.
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CGameTriggerVolume::SMwMembers
{
    using C = CGameTriggerVolume;
    static inline CMwMemberInfoClass Mobil =
        MwMemberClass(Member_Mobil, "Mobil", MW_FIELD(C, m_Mobil), "Mobil", ReadSetByNod, MwToolFlags_Default,
                      &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass CollisionMobil =
        MwMemberClass(Member_CollisionMobil, "CollisionMobil", MW_FIELD(C, m_CollisionMobil),
                      "Collision Mobil", ReadSetByNod, MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfo CollideWithAll =
        MwMemberValue(EMwType_Bool, Member_CollideWithAll, "CollideWithAll", MW_FIELD(C, m_CollideWithAll),
                      "Collide With All", MwAccess_Read | MwAccess_Write);
    // IsInside is exposed read-only, and nothing in this class writes it.
    static inline CMwMemberInfo IsInside = MwMemberValue(EMwType_Bool, Member_IsInside, "IsInside",
                                                         MW_FIELD(C, m_IsInside), "Is Inside", MwAccess_Read);
    static inline CMwMemberInfo* Table[] = {&Mobil, &CollisionMobil, &CollideWithAll, &IsInside};
};
MW_REGISTER_MEMBERS(CGameTriggerVolume, CGameTriggerVolume::SMwMembers::Table)

CGameTriggerVolume::CGameTriggerVolume() = default;

CGameTriggerVolume::~CGameTriggerVolume()
{
    // Called by its qualified name so that this class's version runs; the item leaves collision
    // while m_Mobil is still held, and the dependencies are dropped last.
    CGameTriggerVolume::SwitchOff();
    GameStopCommand(m_TestCommand);
    GameMoveDependency<CSceneMobil>(this, m_CollisionMobil, nullptr);
    GameMoveDependency<CSceneMobil>(this, m_Mobil, nullptr);
}

void CGameTriggerVolume::OnDependencyReleased(CMwNod* nod)
{
    CSceneMobil** slot = nullptr;
    // The collision mobil is checked before the trigger mobil, and only the first matching slot is
    // taken, so a single DependantRemoveAndCollect runs even when both fields hold the released
    // node.
    for (CSceneMobil** field : {&m_CollisionMobil, &m_Mobil})
        if (!slot && nod != nullptr && static_cast<CMwNod*>(*field) == nod)
            slot = field;
    if (!slot)
    {
        CGameTrigger::OnDependencyReleased(nod);
        return;
    }
    *slot = nullptr;
    nod->DependantRemoveAndCollect(this);
}

void CGameTriggerVolume::OnDependencyDestroyed(CMwNod* nod)
{
    // Unlike a release, a destruction clears every field holding the node, since neither field may
    // keep a pointer to it.
    for (CSceneMobil** field : {&m_CollisionMobil, &m_Mobil})
        if (nod != nullptr && static_cast<CMwNod*>(*field) == nod)
            *field = nullptr;
    CGameTrigger::OnDependencyDestroyed(nod);
}

void CGameTriggerVolume::SetMobil(CSceneMobil* mobil)
{
    // The dependency moves first; a null mobil only drops the old one and renames nothing.
    GameMoveDependency(this, m_Mobil, mobil);
    if (!mobil)
        return;
    // For example, a trigger whose identifier reads Gate1 names its new mobil MobilGate1.
    CFastString name("Mobil");
    name.Append(m_Id.GetName());
    *mobil->GetMwIdPtr() = MwId::CreateFromName(name.GetText());
}

void CGameTriggerVolume::SetCollisionMobil(CSceneMobil* mobil)
{
    // While CollideWithAll is non-zero every call is ignored, including one with null, so the old
    // collision mobil stays held.
    if (m_CollideWithAll)
        return;
    GameMoveDependency(this, m_CollisionMobil, mobil);
}

void CGameTriggerVolume::VolumeTest() {}

u32 CGameTriggerVolume::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    // Both mobil members share CGameTriggerMobilForm::SetMobilMember, each with its own setter, so
    // a value set this way gets the same dependency handling and renaming as a direct call.
    if (memberId == Member_Mobil)
        return CGameTriggerMobilForm::SetMobilMember(path, value, m_Mobil,
                                                     [this](CSceneMobil* mobil) { SetMobil(mobil); });
    if (memberId == Member_CollisionMobil)
        return CGameTriggerMobilForm::SetMobilMember(path, value, m_CollisionMobil,
                                                     [this](CSceneMobil* mobil) { SetCollisionMobil(mobil); });
    return CGameTrigger::VirtualSet(path, value);
}

u32 CGameTriggerVolume::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameTrigger::ArchiveChunk(ar, chunkId);
    // This chunk carries only CollideWithAll; the two mobils travel in the inline forms instead.
    ar.ArchiveBool(&m_CollideWithAll);
    return 0;
}

void CGameTriggerVolume::SwitchOn()
{
    CGameTrigger::SwitchOn();
    // The command is created the first time the trigger is switched on; later switch-ons reinstall
    // that same command.
    if (!m_TestCommand)
        GameStartCommand(m_TestCommand, this, &CGameTriggerVolume::VolumeTest, EMwScheme_ContactTriggers);
    else
        m_TestCommand->Install();
    // The item is prepared only when a trigger mobil with an item exists; the collision mobil is
    // not touched.
    if (CHmsItem* item = m_Mobil ? m_Mobil->GetItem() : nullptr)
    {
        item->SetCollisionGroup(EHmsCollisionGroup_Detection);
        item->SetContactInterest(EHmsContactInterest_Minimal);
    }
}

void CGameTriggerVolume::SwitchOff()
{
    CGameTrigger::SwitchOff();
    GameStopCommand(m_TestCommand);
    // Switching off changes only the collision group; the contact interest set by SwitchOn stays.
    if (CHmsItem* item = m_Mobil ? m_Mobil->GetItem() : nullptr)
        item->SetCollisionGroup(EHmsCollisionGroup_None);
}

void CGameTriggerVolume::ArchiveOldInline(CClassicArchive& ar)
{
    // The old layout has neither the base trigger's inline data nor the leading word, and is read
    // with the form's older variant.
    ArchiveInlineForm(ar, false);
}

void CGameTriggerVolume::ArchiveInline(CClassicArchive& ar)
{
    CGameTrigger::ArchiveInline(ar);
    // A 32-bit word sits between the base data and the mobil form: it is written as 0, and a value
    // read back is discarded.
    u32 word = 0;
    ar.ArchiveNat32(&word);
    ArchiveInlineForm(ar, true);
}

void CGameTriggerVolume::ArchiveInlineForm(CClassicArchive& ar, bool current)
{
    m_MobilForm.Archive(ar, current, m_Mobil, m_CollisionMobil);
    // References are resolved only after a read, since a write leaves the fields as they are.
    if (!ar.IsWriting())
        ResolveInlineRefs();
}

void CGameTriggerVolume::ResolveInlineRefs()
{
    // Without a prop, Resolve receives a null stage.
    CGameStageTriggers* prop = GetStageProp();
    m_MobilForm.Resolve(
        prop ? prop->GetStage() : nullptr, [this](CSceneMobil* mobil) { SetMobil(mobil); },
        [this](CSceneMobil* mobil) { SetCollisionMobil(mobil); });
}
