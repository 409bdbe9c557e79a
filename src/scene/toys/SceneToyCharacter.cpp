/*
 * Keeps a list of character managers with at most one installed, runs the toy's motions on a clock
 * of its own and hands the item's contacts to a plugged-in listener. The constructor puts
 * UpdateTime into m_Mechs, so from then on the local time follows the game clock scaled by
 * TimeBaseSpeed. Managers come in through AddManager, AppendManager or the chunk read, and the
 * list holds one counted reference of each. SetActiveManager and RemoveManager keep
 * m_ActiveManagerIndex on the installed manager or at -1. OnLoaded and OnAddedToScene run the
 * toy's own steps first, then give each manager its owner and its standard animations.
 */
#include "scene/toys/SceneToyCharacter.h"

#include "anim/FuncKeysArchive.h"
#include "anim/FuncManagerCharacter.h"
#include "anim/FuncNodList.h"
#include "foundation/base/ClassicArchive.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionManagerCharacter.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"

MW_REGISTER_CLASS(CSceneToyCharacter, CSceneToy)

struct CSceneToyCharacter::SMwMembers
{
    using C = CSceneToyCharacter;
    // Exposed read only, so the list changes only through this class's code, which keeps
    // m_ActiveManagerIndex in step with it.
    static inline CMwMemberInfoContainer Managers =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Managers, "Managers",
                          MW_FIELD(C, m_CharacterManagers), "Managers", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Manager", &CMwNod::s_MwClassInfo);
    // The member carries a range of 0 to 5; at 0, UpdateTime sets the local time to 0 on every
    // update.
    static inline CMwMemberInfoRealRange TimeBaseSpeed =
        MwMemberRealRange(Member_TimeBaseSpeed, "TimeBaseSpeed", MW_FIELD(C, m_TimeBaseSpeed),
                          "TimeBaseSpeed", MwAccess_Read | MwAccess_Write, MwToolFlags_Default, 0.f, 5.f);
    static inline CMwMemberInfo* const Table[] = {&Managers, &TimeBaseSpeed};
};
MW_REGISTER_MEMBERS(CSceneToyCharacter, CSceneToyCharacter::SMwMembers::Table)

CSceneToyCharacter::CSceneToyCharacter()
{
    EnableContactCallback(true);
    m_Mechs.AddFastCall(this, &CSceneToyCharacter::UpdateTime, TimeScheme);
    // Set here as well so GetTime answers a sensible value before the first clock update runs.
    m_LocalTime = GameTimeNow();
}

CSceneToyCharacter::~CSceneToyCharacter()
{
    ReleaseManagers();
}

void CSceneToyCharacter::ReleaseManagers()
{
    // Uninstalled while the list still holds it, so its installed command goes before the manager
    // can be released.
    if (CMotionManagerCharacter* active = GetActiveManager())
        active->Uninstall();
    m_ActiveManagerIndex = -1;
    FuncReleaseAll(m_CharacterManagers);
}

void CSceneToyCharacter::UpdateTime()
{
    // Example: a frame time of 2000 ms at speed 0.75 gives 1500; any fraction is cut, not rounded.
    m_LocalTime = static_cast<u32>(static_cast<f32>(GameTimeNow()) * m_TimeBaseSpeed);
}

CMotionManagerCharacter* CSceneToyCharacter::GetActiveManager() const
{
    return m_ActiveManagerIndex < 0 ? nullptr : GetManager(static_cast<u32>(m_ActiveManagerIndex));
}

bool CSceneToyCharacter::SetActiveManager(s32 index)
{
    // GetManager answers null both past the end and on a null entry, so this one test refuses
    // both.
    if (index < 0 || !GetManager(static_cast<u32>(index)))
        return false;
    // Choosing the index that is already active uninstalls that manager and installs it again.
    if (CMotionManagerCharacter* active = GetActiveManager())
        active->Uninstall();
    m_ActiveManagerIndex = index;
    m_CharacterManagers[static_cast<u32>(index)]->Install();
    return true;
}

CMotionManagerCharacter* CSceneToyCharacter::AddManager(CMwNod* nod)
{
    if (!nod || !nod->IsKindOf(CFuncManagerCharacter::ClassId))
        return nullptr;
    // A new manager that nothing counts yet: the list's reference is its one.
    CMotionManagerCharacter* manager =
        CMotionManagerCharacter::CreateFor(static_cast<CFuncManagerCharacter*>(nod));
    if (!manager)
        return nullptr;
    // held covers SetOwner and AppendManager, and its count is dropped on return.
    CMwNodRef<CMotionManagerCharacter> held(manager);
    manager->SetOwner(this);
    AppendManager(manager, "NewManager");
    return manager;
}

void CSceneToyCharacter::AppendManager(CMotionManagerCharacter* manager, const char* defaultName)
{
    if (!manager)
        return;
    // The name is made unique among the managers already listed, before this one joins them.
    if (MwId* id = manager->GetMwIdPtr())
        FuncGiveUniqueName(*id, defaultName, m_CharacterManagers);
    FuncAppendCounted(m_CharacterManagers, manager);
}

void CSceneToyCharacter::RemoveManager(u32 index)
{
    CMotionManagerCharacter* manager = GetManager(index);
    if (!manager)
        return;
    const s32 removed = static_cast<s32>(index);
    // Example: with manager 3 active, removing 1 moves the index to 2, so it names the same
    // manager once the gap closes; removing 5 leaves it at 3.
    if (removed == m_ActiveManagerIndex)
    {
        // Its clock command must not outlive it.
        manager->Uninstall();
        m_ActiveManagerIndex = -1;
    }
    else if (removed < m_ActiveManagerIndex)
        --m_ActiveManagerIndex;
    FuncRemoveCounted(m_CharacterManagers, index);
}

u32 CSceneToyCharacter::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneToy::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        u32 count = m_CharacterManagers.GetCount();
        ar.ArchiveNat32(&count);
        for (CMotionManagerCharacter* manager : m_CharacterManagers)
        {
            CMwNod* nod = manager;
            ar.ArchiveNodRef(nod);
        }
        return 0;
    }
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Character managers");
    // The count that passed the check is what sizes the reserve.
    CFastBuffer<CMotionManagerCharacter*> read;
    read.Reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        // Nulls keep their place; a node of another class is left to the
        // archive (which lets it go) and stored as null.
        read.Add(nod && nod->IsKindOf(CMotionManagerCharacter::ClassId)
                     ? static_cast<CMotionManagerCharacter*>(nod)
                     : nullptr);
    }
    // The reflected list holds one reference of each manager.
    for (CMotionManagerCharacter* manager : read)
        static_cast<void>(CMwNodRef<CMotionManagerCharacter>(manager).Detach());
    // The old list is let go only after the new counts are taken, so a manager in both lists never
    // drops to zero in between.
    ReleaseManagers();
    // Read before Detach empties the buffer.
    const u32 readCount = read.GetCount();
    m_CharacterManagers.Adopt(read.Detach(), readCount);
    return 0;
}

void CSceneToyCharacter::SetSurfaceMaterials(CPlugTree* tree)
{
    if (!tree)
        return;
    // Each surface in the tree gets the same material, then the children are visited depth first.
    if (CPlugSurface* surface = tree->GetSurface())
        surface->SetMaterial(9, 2);
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        SetSurfaceMaterials(tree->GetChild(i));
}

void CSceneToyCharacter::OnLoaded()
{
    CSceneToy::OnLoaded();
    for (CMotionManagerCharacter* manager : m_CharacterManagers)
        if (manager)
            manager->SetOwner(this);
    // GetItem() is used without a test, so the toy must have its item by the time it is loaded.
    GetItem()->SetContactInterest(EHmsContactInterest_Standard);
    if (CPlugSolid* solid = GetItem()->GetSolid())
        SetSurfaceMaterials(solid->GetTree());
}

void CSceneToyCharacter::OnAddedToScene()
{
    CSceneToy::OnAddedToScene();
    for (CMotionManagerCharacter* manager : m_CharacterManagers)
        if (manager)
            manager->BindStandardAnims();
}

void CSceneToyCharacter::OnContact(CHmsContact* contact)
{
    // Without both a listener and a method, the contact is dropped.
    if (m_ContactListener && m_ContactMethod)
        m_ContactMethod(m_ContactListener, contact);
}
