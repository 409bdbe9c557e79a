/*
 * Sets up a brawler stage. Its tuning values, enemy count and enemy template arrive through the
 * member table, VirtualSet and the archive's tuning chunk. RunScripts builds the fighters: the
 * keyboard hero, one computer fighter and two allies from scene mobils found by name, each placed
 * where its template stood while the template leaves the scene and is kept. It then copies up to
 * m_MaxEnnemis enemies from the enemy template at random scene locations. Respawn moves a fighter
 * to a new random location, and StopProps removes every fighter before the base props stop.
 */
#include "game/modes/GameVorkadelStage.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameApp.h"
#include "game/GameStageAudio.h"
#include "game/GameStageMobils.h"
#include "game/GameStageTriggers.h"
#include "game/modes/GameVorkadel.h"
#include "game/modes/GameVorkadelCPIA.h"
#include "game/modes/GameVorkadelCPInput.h"
#include "game/modes/GameVorkadelPlayer.h"
#include "hms/HmsItem.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToyCharacter.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CGameVorkadelStage, CGameStage)

namespace
{
// Access sets for the members: the fighter handles are read-only, the tunings are read-write, and
// writes to the two members marked VirtualSet go through VirtualSet.
constexpr u32 VorkadelStageRead = MwAccess_Read;
constexpr u32 VorkadelStageReadWrite = MwAccess_Read | MwAccess_Write;
constexpr u32 VorkadelStageSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CGameVorkadelStage::SMwMembers
{
    using C = CGameVorkadelStage;
// Each tuning real maps a member id and name to the field of the same name.
#define VORKADEL_REAL(Name)                                                              \
    static inline CMwMemberInfo Name = MwMemberValue(EMwType_Real, Member_##Name, #Name, \
                                                     MW_FIELD(C, m_##Name), #Name, VorkadelStageReadWrite);
    static inline CMwMemberInfo Name = MwMemberValue(EMwType_String, Member_Name, "Name", MW_FIELD(C, m_Name),
                                                     "Name", VorkadelStageReadWrite);
    VORKADEL_REAL(BrennixDamage)
    VORKADEL_REAL(BrennixRange)
    VORKADEL_REAL(BrennixLife)
    VORKADEL_REAL(GrumokDamage)
    VORKADEL_REAL(GrumokRange)
    VORKADEL_REAL(GrumokLife)
    VORKADEL_REAL(AllieLife)
    VORKADEL_REAL(FoeDamage)
    VORKADEL_REAL(FoeRange)
    VORKADEL_REAL(FoeLife)
#undef VORKADEL_REAL
    static inline CMwMemberInfo MaxEnnemis =
        MwMemberValue(EMwType_Natural, Member_MaxEnnemis, "MaxEnnemis", MW_FIELD(C, m_MaxEnnemis),
                      "MaxEnnemis", VorkadelStageSetByNod);
    static inline CMwMemberInfoClass Ennemi =
        MwMemberClass(Member_Ennemi, "Ennemi", MW_FIELD(C, m_Ennemi), "Ennemi", VorkadelStageSetByNod,
                      MwToolFlags_Default, &CSceneToyCharacter::s_MwClassInfo);
    static inline CMwMemberInfoClass Heros =
        MwMemberClass(Member_Heros, "Heros", MW_FIELD(C, m_Heros), "Heros", VorkadelStageRead,
                      MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass PlayerHeros =
        MwMemberClass(Member_PlayerHeros, "PlayerHeros", MW_FIELD(C, m_PlayerHeros), "PlayerHeros",
                      VorkadelStageRead, MwToolFlags_Default, &CGameVorkadelPlayer::s_MwClassInfo);

    static inline CMwMemberInfo* Table[] = {&Name,         &BrennixDamage, &BrennixRange, &BrennixLife,
                                            &GrumokDamage, &GrumokRange,   &GrumokLife,   &AllieLife,
                                            &FoeDamage,    &FoeRange,      &FoeLife,      &MaxEnnemis,
                                            &Ennemi,       &Heros,         &PlayerHeros};
};
MW_REGISTER_MEMBERS(CGameVorkadelStage, CGameVorkadelStage::SMwMembers::Table)

CGameVorkadelStage::CGameVorkadelStage() = default;

// Fighters are removed before the kept templates are dropped.
CGameVorkadelStage::~CGameVorkadelStage()
{
    StopProps();
    m_DetachedTemplates.Clear();
}

void CGameVorkadelStage::SetEnnemi(CMwNod* nod)
{
    // A null template is accepted and clears the enemy template; anything that is not a character
    // is logged and treated as null.
    if (nod && !nod->IsKindOf(CSceneToyCharacter::ClassId))
    {
        LogLine.Clear();
        LogLine.AppendFormat("Vorkadel: enemy template of class %08X dropped\r\n", nod->GetClassId());
        LogFlush();
        nod = nullptr;
    }
    m_Ennemi = static_cast<CSceneToyCharacter*>(nod);
}

void CGameVorkadelStage::SetMaxEnnemis(u32 count)
{
    // Larger counts are logged and cut down to MaxEnnemisLimit.
    if (count > MaxEnnemisLimit)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Vorkadel: %u enemies asked, %u made\r\n", count, MaxEnnemisLimit);
        LogFlush();
        count = MaxEnnemisLimit;
    }
    m_MaxEnnemis = count;
}

u32 CGameVorkadelStage::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_Tuning:
    {
        // The chunk holds the count, ten reals in exactly this order, then the template reference.
        // Reading and writing share this sequence, so it must stay fixed; AllieLife comes last
        // here, unlike in the member table.
        u32 count = m_MaxEnnemis;
        ar.ArchiveNat32(&count);
        f32* reals[] = {&m_BrennixDamage, &m_BrennixRange, &m_BrennixLife, &m_GrumokDamage, &m_GrumokRange,
                        &m_GrumokLife,    &m_FoeDamage,    &m_FoeRange,    &m_FoeLife,      &m_AllieLife};
        for (f32* real : reals)
            ar.ArchiveReal(real);
        if (ar.IsWriting())
        {
            // Writing prefers m_EnnemiRaw when it is set, and returns before the read-side checks.
            CMwNod* nod = m_EnnemiRaw ? m_EnnemiRaw.Get() : static_cast<CMwNod*>(m_Ennemi.Get());
            ar.ArchiveNodRef(nod);
            return 0;
        }
        // A count read from the archive goes through SetMaxEnnemis, so it is clamped too.
        SetMaxEnnemis(count);
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        if (nod && !nod->IsKindOf(CSceneToyCharacter::ClassId))
        {
            LogLine.Clear();
            LogLine.AppendFormat("Vorkadel: enemy template of class %08X dropped\r\n", nod->GetClassId());
            LogFlush();
            // A template of the wrong kind read from the archive is handed back to the archive and
            // not kept.
            CSystemNodArchive::DropReadNod(ar, nod);
            nod = nullptr;
        }
        m_Ennemi = static_cast<CSceneToyCharacter*>(nod);
        return 0;
    }
    case Chunk_Name:
        ar.ArchiveString(&m_Name);
        return 0;
    default:
        return CGameStage::ArchiveChunk(ar, chunkId);
    }
}

u32 CGameVorkadelStage::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Ennemi:
    {
        // A deeper path goes on in the template (none: refused).
        u32 result = MwParam_Ok;
        // When the path goes past Ennemi, the set is forwarded into the template node and its
        // result is returned.
        if (MwForwardPastNod(path, m_Ennemi.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        SetEnnemi(MwValueNod(value));
        return MwParam_Ok;
    }
    case Member_MaxEnnemis:
    {
        u32 count = 0;
        // A value that cannot be taken as a natural count is refused with MwParam_NullOrRange.
        if (!MwTakeValue(path, value, count))
            return MwParam_NullOrRange;
        SetMaxEnnemis(count);
        return MwParam_Ok;
    }
    default:
        return CGameStage::VirtualSet(path, value);
    }
}

void CGameVorkadelStage::AddDefaultProps()
{
    AddProp(CMwNodRef<CGameStageMobils>(new CGameStageMobils).Get());
    AddProp(CMwNodRef<CGameStageTriggers>(new CGameStageTriggers).Get());
    AddProp(CMwNodRef<CGameStageAudio>(new CGameStageAudio).Get());
}

const CGameVorkadelStage::SKeptTemplate* CGameVorkadelStage::FindTemplate(const char* name)
{
    const MwId id = MwId::CreateFromName(name);
    // Templates already taken out of the scene are searched first, so a later run of the scripts
    // still finds them.
    for (const SKeptTemplate& kept : m_DetachedTemplates)
        if (const MwId* own = kept.m_Model->GetMwIdPtr(); own && *own == id)
            return &kept;
    CScene3d* scene = GetScene();
    if (!scene)
        return nullptr;
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        CSceneMobil* mobil = scene->GetMobil(i);
        const MwId* own = mobil ? mobil->GetMwIdPtr() : nullptr;
        if (!own || !(*own == id))
            continue;
        // A mobil with the right name that is not a character ends the search with no template.
        if (!mobil->IsKindOf(CSceneToyCharacter::ClassId))
            return nullptr;
        CSceneSector* sector = mobil->GetSector();
        const GmIso4* at = sector ? mobil->GetLocation(sector) : nullptr;
        if (!at)
            return nullptr;
        // The sector and location are recorded now, because the template leaves the scene once its
        // fighter is placed. The returned pointer points into m_DetachedTemplates.
        m_DetachedTemplates.Add(SKeptTemplate{static_cast<CSceneToyCharacter*>(mobil), sector, *at});
        return &m_DetachedTemplates[m_DetachedTemplates.GetCount() - 1];
    }
    return nullptr;
}

CMwNodRef<CGameVorkadelPlayer> CGameVorkadelStage::MakeFighter(CSceneToyCharacter* model, const char* name,
                                                               CGameControlPlayer* control, u32 side,
                                                               u32 canAttack, f32 life, f32 damage, f32 range)
{
    CGameApp* game = GetGame();
    // No template or no game means no fighter.
    if (!model || !game)
        return nullptr;
    CMwNodRef<CGameVorkadelPlayer> player(new CGameVorkadelPlayer);
    player->SetMobil(model);
    // If the player ends up without a mobil, no fighter is made.
    if (!player->GetMobil())
        return nullptr;
    // The templates are stored static for vision and collision (they stand
    // still until a fight starts); the fighter's copy moves, so it is drawn,
    // stepped and collided as a moving thing. Cleared before the copy is
    // placed: a zone sorts a corpus by these flags when it takes it in.
    if (CHmsItem* item = player->GetMobil()->GetItem())
    {
        item->SetIsVisionStatic(false);
        item->SetIsCollisionStatic(false);
    }
    // The name becomes both the id and the display name, and it is the text logged when the
    // fighter dies.
    player->SetIdName(name);
    player->SetName(name);
    player->SetControl(control);
    player->m_Side = side;
    player->m_CanAttack = canAttack;
    player->m_Life = life;
    player->m_Damage = damage;
    player->m_Range = range;
    // The player joins the game here; placing it and calling Setup are left to the caller.
    game->AddPlayer(player.Get());
    return player;
}

bool CGameVorkadelStage::PickLocation(f32 spread, GmIso4& location, CSceneSector*& sector) const
{
    CScene3d* scene = GetScene();
    if (!scene || scene->GetLocations().GetCount() == 0)
        return false;
    const CFastBuffer<CSceneObject*>& locations = scene->GetLocations();
    CMwRandom& random = GetMwRandom();
    const u32 count = locations.GetCount();
    // The index is the draw times count over 32768, clamped to the last slot. With 3 locations and
    // a draw of 20000, 60000/32768 = 1.83, which gives location 1.
    u32 index = static_cast<u32>(static_cast<f32>(random.Next()) * static_cast<f32>(count) / 32768.f);
    if (index >= count)
        index = count - 1;
    CSceneObject* place = locations[index];
    sector = place ? place->GetSector() : nullptr;
    const GmIso4* at = place ? place->GetLocation(sector) : nullptr;
    if (!at || !sector)
        return false;
    location = *at;
    const f32 r1 = static_cast<f32>(random.Next());
    const f32 r2 = static_cast<f32>(random.Next());
    // z and x each move by up to spread either way: a draw of 0 gives -spread, and 32767 gives
    // +spread.
    location.m_Trans.z += r1 / 32767.f * 2.f * spread - spread;
    location.m_Trans.x += r2 / 32767.f * 2.f * spread - spread;
    return true;
}

void CGameVorkadelStage::RunScripts()
{
    CGameStage::RunScripts();
    CGameApp* game = GetGame();
    if (!GetScene() || !game)
        return;
    // When the game is not a CGameVorkadel, the fighters get a null game and their blows never
    // call Attack.
    CGameVorkadel* brawler =
        game->IsKindOf(CGameVorkadel::ClassId) ? static_cast<CGameVorkadel*>(game) : nullptr;
    struct SFighterRow
    {
        const char* m_Name;
        bool m_Keyboard;
        u32 m_CanAttack;
        f32 m_Life, m_Damage, m_Range;
    };
    // Allies cannot attack and carry no damage or range; Brennix is the only keyboard row.
    const SFighterRow rows[] = {
        {"Brennix", true, 1, m_BrennixLife, m_BrennixDamage, m_BrennixRange},
        {"Grumok", false, 1, m_GrumokLife, m_GrumokDamage, m_GrumokRange},
        {AllyName1, false, 0, m_AllieLife, 0.f, 0.f},
        {AllyName2, false, 0, m_AllieLife, 0.f, 0.f},
    };
    for (const SFighterRow& row : rows)
    {
        const SKeptTemplate* kept = FindTemplate(row.m_Name);
        // A row whose template is absent is skipped, and the other rows still spawn.
        if (!kept)
            continue;
        CSceneToyCharacter* model = kept->m_Model.Get();
        CMwNodRef<CGameControlPlayer> control;
        if (row.m_Keyboard)
            control = new CGameVorkadelCPInput;
        else
            control = new CGameVorkadelCPIA;
        const CMwNodRef<CGameVorkadelPlayer> player = MakeFighter(
            model, row.m_Name, control.Get(), 0, row.m_CanAttack, row.m_Life, row.m_Damage, row.m_Range);
        if (!player)
            continue;
        // Where the template stood; the template leaves the scene (it is kept
        // for the next spawn).
        kept->m_Sector->AddMobil(player->GetMobil(), kept->m_Location);
        // The template is detached only while it is still in a sector, so a spawn from an already
        // kept template skips the detach.
        if (model->GetSector())
            model->Detach();
        if (row.m_Keyboard)
        {
            // The hero is kept apart from m_Fighters and gets the camera. SetupCamera finds the
            // mobil through the control's player, which MakeFighter has already set.
            m_Heros = model;
            m_PlayerHeros = player;
            static_cast<CGameVorkadelCPInput*>(control.Get())->SetupCamera(GetScene(), game->GetWindow());
        }
        else
            m_Fighters.Add(player);
        // Setup comes after placement, and the control starts after Setup, so stepping and control
        // begin on a placed, configured fighter.
        player->Setup(brawler);
        control->Start();
    }
    // Enemies need both a template and at least one scene location.
    if (!m_Ennemi || GetScene()->GetLocations().GetCount() == 0)
        return;
    for (u32 i = 0; i < m_MaxEnnemis; ++i)
    {
        const CFastString full = EnemyName(i);
        CMwNodRef<CGameControlPlayer> control(new CGameVorkadelCPIA);
        const CMwNodRef<CGameVorkadelPlayer> player = MakeFighter(
            m_Ennemi.Get(), full.GetText(), control.Get(), 1, 1, m_FoeLife, m_FoeDamage, m_FoeRange);
        if (!player)
            continue;
        // Enemies join m_Fighters before placement, so StopProps removes them even when no
        // location was found. Such an enemy is set up but never added to a sector.
        m_Fighters.Add(player);
        GmIso4 location;
        CSceneSector* sector = nullptr;
        if (PickLocation(SpawnSpread, location, sector))
            sector->AddMobil(player->GetMobil(), location);
        player->Setup(brawler);
        control->Start();
    }
}

CFastString CGameVorkadelStage::EnemyName(u32 index)
{
    CFastString digits;
    digits.SetNatural(index, true);
    CFastString name("Ennemi");
    name.Append(digits);
    return name;
}

void CGameVorkadelStage::Respawn(CGameVorkadelPlayer* player)
{
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    if (!mobil)
        return;
    GmIso4 location;
    CSceneSector* sector = nullptr;
    if (!PickLocation(RespawnSpread, location, sector))
        return;
    // Life is reset to the foe value whatever the player's side.
    player->m_Life = m_FoeLife;
    // Within the same sector the mobil is just moved; otherwise it is detached and added to the
    // new sector.
    if (mobil->GetSector() == sector)
        mobil->SetLocation(location, sector);
    else
    {
        mobil->Detach();
        sector->AddMobil(mobil, location);
    }
    // The item's dynamics are reset after the move.
    if (CHmsItem* item = mobil->GetItem())
        item->ResetDynamics();
}

void CGameVorkadelStage::RemoveFighter(CGameVorkadelPlayer* player, bool removeCamera)
{
    // player must not be null. The step stops first, so the fighter no longer acts while its
    // control and mobil are taken away.
    player->StopStep();
    if (CGameControlPlayer* control = player->GetControl())
    {
        control->Stop();
        // Only the hero's removal passes removeCamera, since its control is the one that set up a
        // camera.
        if (removeCamera)
            control->RemoveCamera();
    }
    if (CSceneMobil* mobil = player->GetMobil())
        mobil->Detach();
    if (CGameApp* game = GetGame())
        game->RemovePlayer(player);
}

void CGameVorkadelStage::StopProps()
{
    // The hero is removed with its camera and both hero handles are cleared; then the other
    // fighters are removed and the list emptied before the base props stop.
    if (m_PlayerHeros)
    {
        RemoveFighter(m_PlayerHeros.Get(), true);
        m_PlayerHeros.Reset();
        m_Heros.Reset();
    }
    for (const CMwNodRef<CGameVorkadelPlayer>& player : m_Fighters)
        RemoveFighter(player.Get(), false);
    m_Fighters.Clear();
    CGameStage::StopProps();
}
