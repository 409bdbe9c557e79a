/*
 * Runs a crowd of walking character toys on the same steering terms as the bird flock, kept on the
 * ground. Start lays out a SpawnRowCount by SpawnColCount grid of instances of the model around
 * this mobil and installs one simulation-step command, StepWalkers. For each walker that is due,
 * StepWalkers gathers the walkers it sees with FindNeighbours and passes them to SteerWalker.
 * SteerWalker turns the force from DesiredVelocity into a yaw rate, an idle or walk state played
 * through the model's State motion group, and a walk-cycle period, then drops the walker onto the
 * collision ground. m_Walkers and m_WalkerStates are parallel lists kept index for index.
 */
#include "scene/toys/SceneExtraFlockingCharacters.h"

#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/time/MwGameClock.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "scene/SceneNodList.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneFlockSteer.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneToyCharacter.h"

#include <algorithm>

MW_REGISTER_CLASS(CSceneExtraFlockingCharacters, CSceneMobil)

namespace
{
constexpr u32 WalkersPlain = MwAccess_Read | MwAccess_Write;
// Access for Model, which has no field and goes through VirtualGet and VirtualSet.
constexpr u32 WalkersComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
} // namespace

// Start, Stop and Kill are actions and Model is computed. Attractors changes only through
// VirtualAdd and VirtualSub, Volatility is limited to 0..1, and the rest map onto their m_ fields.
struct CSceneExtraFlockingCharacters::SMwMembers
{
    using C = CSceneExtraFlockingCharacters;
    static inline CMwMemberInfoAction Start =
        MwMemberAction(Member_Start, "Start", MW_ACTION(C, Start), "Start", MwAccess_Write);
    static inline CMwMemberInfoAction Stop =
        MwMemberAction(Member_Stop, "Stop", MW_ACTION(C, Stop), "Stop", MwAccess_Write);
    static inline CMwMemberInfoAction Kill =
        MwMemberAction(Member_Kill, "Kill", MW_ACTION(C, Kill), "Kill", MwAccess_Write);
    static inline CMwMemberInfoClass Model =
        MwMemberClass(Member_Model, "Model", MW_NO_FIELD, "Model", WalkersComputed, MwToolFlags_Default,
                      &CSceneToyCharacter::s_MwClassInfo);
    static inline CMwMemberInfoContainer Attractors = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Attractors, "Attractors",
        MW_FIELD(C, m_Attractors), "Attractors", MwAccess_Read | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Attractor", &CSceneMobilFlockAttractor::s_MwClassInfo);
    static inline CMwMemberInfoRealRange Volatility =
        MwMemberRealRange(Member_Volatility, "Volatility", MW_FIELD(C, m_Volatility), "Volatility",
                          WalkersPlain, MwToolFlags_Default, 0.f, 1.f);
#define WALKERS_REAL(Name)             \
    static inline CMwMemberInfo Name = \
        MwMemberValue(EMwType_Real, Member_##Name, #Name, MW_FIELD(C, m_##Name), #Name, WalkersPlain)
#define WALKERS_NAT(Name)              \
    static inline CMwMemberInfo Name = \
        MwMemberValue(EMwType_Natural, Member_##Name, #Name, MW_FIELD(C, m_##Name), #Name, WalkersPlain)
    WALKERS_REAL(Range);
    WALKERS_REAL(CosViewAngle);
    WALKERS_REAL(MinSpeed);
    WALKERS_REAL(MaxSpeed);
    WALKERS_NAT(UpdateFrequency);
    WALKERS_REAL(Variance);
    WALKERS_REAL(vAvoidance);
    WALKERS_REAL(kAvoidance);
    WALKERS_REAL(vGrouping);
    WALKERS_REAL(kGrouping);
    WALKERS_REAL(vMatching);
    WALKERS_REAL(kMatching);
    WALKERS_NAT(SpawnColCount);
    WALKERS_NAT(SpawnRowCount);
#undef WALKERS_REAL
#undef WALKERS_NAT
    static inline CMwMemberInfo* const Table[] = {
        &Start,        &Stop,      &Kill,      &Model,           &Attractors,    &Volatility,   &Range,
        &CosViewAngle, &MinSpeed,  &MaxSpeed,  &UpdateFrequency, &Variance,      &vAvoidance,   &kAvoidance,
        &vGrouping,    &kGrouping, &vMatching, &kMatching,       &SpawnColCount, &SpawnRowCount};
};
MW_REGISTER_MEMBERS(CSceneExtraFlockingCharacters, CSceneExtraFlockingCharacters::SMwMembers::Table)

CSceneExtraFlockingCharacters::CSceneExtraFlockingCharacters()
    : m_IdWalk(MwId::CreateFromName("Walk")), m_IdIdle(MwId::CreateFromName("Idle")),
      m_IdState(MwId::CreateFromName("State"))
{
    SetDefaults();
}

CSceneExtraFlockingCharacters::~CSceneExtraFlockingCharacters()
{
    // Stop uninstalls the step command and releases the walkers before the model and attractors
    // are dropped.
    Stop();
    m_Model = nullptr;
    SceneListReleaseAll(m_Attractors, [](CSceneMobilFlockAttractor*) {});
}

void CSceneExtraFlockingCharacters::SetDefaults()
{
    m_Range = 100.f;
    m_CosViewAngle = -0.25f;
    m_MinSpeed = 10.f;
    m_MaxSpeed = 30.f;
    m_UpdateFrequency = 100;
    m_Variance = 0.15f;
    m_Volatility = 0.65f;
    m_vAvoidance = 30.f;
    m_kAvoidance = -8.f;
    m_vGrouping = 10.f;
    m_kGrouping = 1.f;
    m_vMatching = 20.f;
    m_kMatching = -1.f;
    m_SpawnRowCount = 3;
    m_SpawnColCount = 2;
}

void CSceneExtraFlockingCharacters::ResetDefaults()
{
    CreateSolid();
    SetDefaults();
}

bool CSceneExtraFlockingCharacters::SetWalkerModel(CMwNod* model)
{
    // Null clears the model; otherwise only a character toy can serve.
    if (model && !model->IsKindOf(CSceneToyCharacter::ClassId))
        return false;
    m_Model = static_cast<CSceneToyCharacter*>(model);
    return true;
}

void CSceneExtraFlockingCharacters::AddAttractor(CMwNod* attractor)
{
    if (!attractor || !attractor->IsKindOf(CSceneMobilFlockAttractor::ClassId) ||
        SceneListIndexOf(m_Attractors, attractor) >= 0)
        return;
    SceneListAdd(m_Attractors, static_cast<CSceneMobilFlockAttractor*>(attractor));
}

void CSceneExtraFlockingCharacters::RemoveAttractor(u32 index)
{
    if (index < m_Attractors.GetCount())
        SceneListTake(m_Attractors, index);
}

void CSceneExtraFlockingCharacters::OnAddedToScene()
{
    CSceneMobil::OnAddedToScene();
    // As with the bird flock, a stored running crowd is respawned around this mobil's location in
    // the new scene.
    if (m_IsRunning)
    {
        Stop();
        Start();
    }
}

void CSceneExtraFlockingCharacters::SetTreesVisible(bool visible)
{
    for (CSceneMobilFlockAttractor* attractor : m_Attractors)
        attractor->SetTreeVisible(visible);
    SetTreeVisible(visible);
}

// The State group of the walker's active motion manager, or null when the walker, manager or group
// is missing.
CMotionGroupPlayers* CSceneExtraFlockingCharacters::GetStateGroup(CSceneToyCharacter* walker) const
{
    CMotionManagerCharacter* manager = walker ? walker->GetActiveManager() : nullptr;
    return manager ? manager->FindGroupPlayers(m_IdState) : nullptr;
}

void CSceneExtraFlockingCharacters::PlayState(CSceneToyCharacter* walker, MwId id)
{
    // With no group or player, nothing is played. Otherwise the player's base command is rewound
    // to phase 0 before playing, so each change starts the motion from its beginning.
    CMotionGroupPlayers* group = GetStateGroup(walker);
    if (!group)
        return;
    const s32 index = group->FindPlayer(id);
    CMotionPlayer* player = index >= 0 ? group->GetPlayer(static_cast<u32>(index)) : nullptr;
    if (!player)
        return;
    if (CMotionCmdBase* clock = player->GetBaseCmd())
        clock->SetPhase(0.f);
    group->PlayById(id);
}

void CSceneExtraFlockingCharacters::Start()
{
    if (!m_Model || m_Walkers.GetCount() > 0)
        return;
    m_IsRunning = 1;
    CSceneSector* sector = GetSector();
    const GmIso4* at = sector ? GetLocation(sector) : nullptr;
    if (!at)
        return;
    const GmIso4 origin = *at;
    // The product is taken in 64 bits so a large grid cannot wrap before the MaxWalkers test; the
    // loops stop adding at MaxWalkers.
    const u64 asked = static_cast<u64>(m_SpawnRowCount) * m_SpawnColCount;
    if (asked > MaxWalkers)
    {
        LogLine.Clear();
        LogLine.AppendFormat("FlockingCharacters: a grid of %u x %u walkers cut to %u\r\n", m_SpawnRowCount,
                             m_SpawnColCount, MaxWalkers);
        LogFlush();
    }
    // The grid spacing is half vAvoidance, 15 units by default. Example: 3 rows give x offsets of
    // -22.5, -7.5 and 7.5, and 2 columns give z offsets of -15 and 0.
    const f32 spacing = m_vAvoidance * 0.5f;
    for (u32 r = 0; r < m_SpawnRowCount && m_Walkers.GetCount() < MaxWalkers; ++r)
    {
        for (u32 c = 0; c < m_SpawnColCount && m_Walkers.GetCount() < MaxWalkers; ++c)
        {
            // Each walker is the model's instance (CSceneMobil::Instantiate).
            CMwNodRef<CSceneMobil> made(m_Model->Instantiate());
            // An instance that is not a character toy is released along with made, and that grid
            // slot is skipped.
            if (!made || !made->IsKindOf(CSceneToyCharacter::ClassId))
                continue;
            auto* walker = static_cast<CSceneToyCharacter*>(made.Get());
            // Kinematic and non-colliding like the birds, but casting shadows in group 1.
            CHmsItem* item = walker->GetItem();
            item->SetCollisionGroup(0);
            item->SetDynamicType(EHmsDynamicType_Solid);
            item->SetContactInterest(EHmsContactInterest_None);
            item->SetKinematicOnly(true);
            item->SetCountShadowTexCasted(1, true);
            item->SetShadowCasterGroupId(1);
            SceneListAdd(m_Walkers, walker);
            // The state is appended at the walker's index: due at once, with no home attractor,
            // and idle.
            m_WalkerStates.Add(SFlockWalker{0, nullptr, EFlockWalkerState_Idle});
            GmIso4 placed = origin;
            placed.m_Trans.x += (static_cast<f32>(r) - static_cast<f32>(m_SpawnRowCount) * 0.5f) * spacing;
            placed.m_Trans.z += (static_cast<f32>(c) - static_cast<f32>(m_SpawnColCount) * 0.5f) * spacing;
            sector->AddMobil(walker, placed);
            // Manager 0 is made active before the idle motion is looked up through it.
            walker->SetActiveManager(0);
            PlayState(walker, m_IdIdle);
        }
    }
    SetTreesVisible(false);
    // Only a step command is made, with no frame command, and it is kept across a restart from
    // StepWalkers.
    if (!m_StepCmd)
    {
        m_StepCmd = new CMwCmdFastCall(this, &CSceneExtraFlockingCharacters::StepWalkers);
        m_StepCmd->SetScheme(StepScheme);
        m_StepCmd->Install();
    }
}

void CSceneExtraFlockingCharacters::Stop()
{
    StopKeepingStep(false);
}

void CSceneExtraFlockingCharacters::StopKeepingStep(bool keepStep)
{
    if (!keepStep && m_StepCmd)
    {
        m_StepCmd->Uninstall();
        m_StepCmd = nullptr;
    }
    SceneListReleaseAll(m_Walkers, [](CSceneToyCharacter* walker) { walker->Detach(); });
    m_WalkerStates.Clear();
    m_IsRunning = 0;
    SetTreesVisible(true);
}

void CSceneExtraFlockingCharacters::Kill()
{
    // Needs at least one attractor, and only the first one counts. Walkers closer to it than the
    // square root of KillSquaredDistance get a fresh idle state and are moved back to this mobil's
    // location.
    if (m_Attractors.GetCount() == 0)
        return;
    CSceneSector* sector = GetSector();
    const GmIso4* first = m_Attractors[0]->GetLocation(sector);
    const GmIso4* home = GetLocation(sector);
    if (!first || !home)
        return;
    const GmVec3 p0 = first->m_Trans;
    const GmIso4 origin = *home;
    for (u32 i = 0; i < m_Walkers.GetCount(); ++i)
    {
        CSceneToyCharacter* walker = m_Walkers[i];
        const GmIso4* at = walker->GetLocation(sector);
        if (!at || (at->m_Trans - p0).GetSquaredLength() >= KillSquaredDistance)
            continue;
        m_WalkerStates[i] = SFlockWalker{0, nullptr, EFlockWalkerState_Idle};
        PlayState(walker, m_IdIdle);
        walker->SetLocation(origin, sector);
    }
}

u32 CSceneExtraFlockingCharacters::Wait(u32 period) const
{
    return FlockWait(period, m_Variance);
}

void CSceneExtraFlockingCharacters::FindNeighbours(u32 i, const GmVec3& position, const GmVec3& forward)
{
    // Emptied, not freed: reused by every walker.
    m_Neighbours.SetCount(0);
    // Positions are read in walker i's sector. FlockSees decides range and view from the offset,
    // own position minus the other's.
    CSceneSector* sector = m_Walkers[i]->GetSector();
    for (u32 j = 0; j < m_Walkers.GetCount(); ++j)
    {
        if (j == i)
            continue;
        const GmIso4* other = m_Walkers[j]->GetLocation(sector);
        if (other && FlockSees(position - other->m_Trans, m_Range, m_CosViewAngle, forward))
            m_Neighbours.Add(m_Walkers[j]);
    }
}

void CSceneExtraFlockingCharacters::StepWalkers()
{
    if (m_Walkers.GetCount() == 0)
    {
        // The restart keeps the command that is running (installed, alive).
        StopKeepingStep(true);
        Start();
        return;
    }
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    const u32 now = core ? *core->GetClock().GetStepTime() : 0;
    for (u32 i = 0; i < m_Walkers.GetCount(); ++i)
    {
        CSceneToyCharacter* walker = m_Walkers[i];
        SFlockWalker& state = m_WalkerStates[i];
        // Here the due test comes before the location is read.
        if (state.NextUpdateTime > now)
            continue;
        const GmIso4* at = walker->GetLocation(walker->GetSector());
        if (!at)
            continue;
        FindNeighbours(i, at->m_Trans, at->m_Rot.GetColumn(2));
        SteerWalker(now, walker, state, m_Neighbours);
    }
}

f32 CSceneExtraFlockingCharacters::TurnRate(const GmVec3& f) const
{
    const f32 n = f.GetLength() + 0.0001f;
    // As in the bird steering, b is 0 for a force along z and up to 2 for one pointing backwards,
    // with its sign taken from x.
    f32 b = 1.f - f.z / n;
    if (f.x < 0.f)
        b = -b;
    // Example with MinSpeed 10 and MaxSpeed 30: an f.z of 10 gives 50 x 20 / 20 = 50, bounded to
    // 40, and an f.z of 30 gives 0, bounded to 5, so faster walkers turn more slowly.
    const f32 span = m_MaxSpeed - m_MinSpeed;
    // Equal speeds: the factor's upper bound rather than a division by zero.
    const f32 factor = span == 0.f ? 40.f : FlockClamp(50.f * (m_MaxSpeed - f.z) / span, 5.f, 40.f);
    // Example: a b of 0.5 at factor 40 gives 20, which is cut to 4.
    return FlockClamp(b * factor, -4.f, 4.f);
}

u32 CSceneExtraFlockingCharacters::WalkPeriod(f32 speed) const
{
    // Example: a speed of 10 gives 2.4 / 10 s = 240 ms and a speed of 30 gives 80 ms; speeds
    // outside the range use the nearer bound.
    const f64 clamped = FlockClamp(speed, m_MinSpeed, m_MaxSpeed);
    return MwClampTimeMs(2.4 / clamped * 1000.0);
}

GmVec3 CSceneExtraFlockingCharacters::DesiredVelocity(CSceneToyCharacter* walker,
                                                      const CFastBuffer<CSceneToyCharacter*>& neighbours)
{
    CSceneSector* sector = walker->GetSector();
    const GmIso4* at = walker->GetLocation(sector);
    if (!at)
        return {0.f, 0.f, 0.f};
    const GmMat3 r = at->m_Rot;
    const GmVec3 p = at->m_Trans;
    GmVec3 a{0.f, 0.f, 0.f};
    GmVec3 g{0.f, 0.f, 0.f};
    GmVec3 m{0.f, 0.f, 0.f};
    for (CSceneToyCharacter* neighbour : neighbours)
    {
        const GmIso4* n = neighbour->GetLocation(sector);
        if (!n)
            continue;
        const GmVec3 l = FlockToOwn(r, n->m_Trans - p);
        const f32 e = l.GetLength() + 0.0001f;
        // Each term is skipped when its distance scale is 0, so no division by zero occurs.
        if (m_vAvoidance != 0.f)
            a += l * -FlockGuardedPower(e / m_vAvoidance, m_kAvoidance);
        if (m_vGrouping != 0.f)
            g += l * FlockGuardedPower(e / m_vGrouping, m_kGrouping);
        // The neighbour's forward axis (world), turned once more by its
        // rotation, in the walker's axes.
        const GmVec3 heading = FlockToOwn(r, FlockToWorld(n->m_Rot, n->m_Rot.GetColumn(2)));
        if (m_vMatching != 0.f)
            m += heading * FlockGuardedPower(e / m_vMatching, m_kMatching);
    }
    for (CSceneMobilFlockAttractor* attractor : m_Attractors)
    {
        // Only attractors that spawn nothing act here, and only with a nonzero Radius. Their
        // weight is (distance / Radius) ^ Power rather than the GetWeight used for birds.
        if (attractor->m_SpawnCount != 0 || !attractor->GetSector() || attractor->m_Radius == 0.f)
            continue;
        const GmIso4* al = attractor->GetLocation(sector);
        if (!al)
            continue;
        const GmVec3 l = FlockToOwn(r, al->m_Trans - p);
        const f32 w = FlockGuardedPower((l.GetLength() + 0.0001f) / attractor->m_Radius, attractor->m_Power);
        if (attractor->m_IsRepulsor)
            a += l * -w;
        else
            g += l * w;
    }
    return a + g + m;
}

void CSceneExtraFlockingCharacters::SteerWalker(u32 now, CSceneToyCharacter* walker, SFlockWalker& state,
                                                const CFastBuffer<CSceneToyCharacter*>& neighbours)
{
    if (!walker->GetLocation(walker->GetSector()))
        return;
    CHmsItem* item = walker->GetItem();
    state.NextUpdateTime = now + Wait(m_UpdateFrequency);
    const GmVec3 f = DesiredVelocity(walker, neighbours);
    GmVec3 w0{0.f, 0.f, 0.f};
    item->GetAngularVelocity(w0);
    // Only the yaw (y) spin is set, blended by Volatility from the current y spin; x and z spin
    // are set to zero.
    item->SetAngularVelocity({0.f, (1.f - m_Volatility) * w0.y + m_Volatility * TurnRate(f), 0.f});

    // A forward force at or below MinSpeed means idle.
    const u32 next = f.z <= m_MinSpeed ? EFlockWalkerState_Idle : EFlockWalkerState_Walk;
    if (next != state.State)
    {
        state.State = next;
        PlayState(walker, next == EFlockWalkerState_Idle ? m_IdIdle : m_IdWalk);
        // Becoming idle keeps the walker still for at least a Wait(1500) from now, even when the
        // update wait was shorter.
        if (next == EFlockWalkerState_Idle)
            state.NextUpdateTime = std::max(state.NextUpdateTime, now + Wait(1500));
    }
    // A walking walker's current motion in the State group takes its period from WalkPeriod, so
    // faster walkers cycle faster.
    if (state.State == EFlockWalkerState_Walk && f.z > m_MinSpeed)
    {
        CMotionGroupPlayers* group = GetStateGroup(walker);
        const s32 current = group ? group->GetCurrentIndex() : -1;
        CMotionPlayer* player = current >= 0 ? group->GetPlayer(static_cast<u32>(current)) : nullptr;
        if (CMotionCmdBase* clock = player ? player->GetBaseCmd() : nullptr)
            clock->SetPeriod(WalkPeriod(f.z));
    }
    // Ground snapping runs on every update, idle or walking.
    StickToGround(walker);
}

void CSceneExtraFlockingCharacters::StickToGround(CSceneToyCharacter* walker)
{
    CSceneSector* sector = walker->GetSector();
    CHmsZone* zone = sector ? sector->GetZone() : nullptr;
    const CHmsCollisionZone* collision = zone ? zone->GetCollisionZone() : nullptr;
    const GmIso4* at = walker->GetLocation(sector);
    if (!collision || !at)
        return;
    // The segment starts GroundCastAbove above the walker and reaches GroundCastLength down. t
    // comes back as the hit fraction along it, so the new position is start + down x t; with no
    // hit the walker stays where it is.
    const GmVec3 start{at->m_Trans.x, at->m_Trans.y + GroundCastAbove, at->m_Trans.z};
    const GmVec3 down{0.f, -GroundCastLength, 0.f};
    f32 t = 1.f;
    if (!collision->CastSegment(GroundGroup, start, down, t))
        return;
    GmIso4 placed = *at;
    placed.m_Trans = start + down * t;
    walker->SetLocation(placed);
}

u32 CSceneExtraFlockingCharacters::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // ChunkOld and ChunkCurrent share one layout, except for two extra reals after Volatility in
    // the old one.
    if (chunkId != ChunkOld && chunkId != ChunkCurrent)
        return CSceneMobil::ArchiveChunk(ar, chunkId);
    // Reading an old chunk starts from a new solid and default parameters.
    if (chunkId == ChunkOld && !ar.IsWriting())
        ResetDefaults();
    ar.ArchiveBool(&m_IsRunning);
    for (f32* value : {&m_Range, &m_CosViewAngle, &m_MinSpeed, &m_MaxSpeed})
        ar.ArchiveReal(value);
    ar.ArchiveNat32(&m_UpdateFrequency);
    for (f32* value : {&m_Variance, &m_vAvoidance, &m_kAvoidance, &m_vGrouping, &m_kGrouping, &m_vMatching,
                       &m_kMatching, &m_Volatility})
        ar.ArchiveReal(value);
    if (chunkId == ChunkOld)
    {
        // The old chunk's two extra reals are read into a scratch value and discarded; writing an
        // old chunk puts zeros there.
        f32 dropped = 0.f;
        ar.ArchiveReal(&dropped);
        ar.ArchiveReal(&dropped);
    }
    ar.ArchiveNat32(&m_SpawnRowCount);
    ar.ArchiveNat32(&m_SpawnColCount);
    CMwNod* model = m_Model.Get();
    ar.ArchiveNodRef(model);
    CFastBuffer<CMwNod*> read;
    // As with the flock, a failed attractor list ends the chunk before the model is set, and a
    // non-empty read replaces the list through AddAttractor.
    if (!SceneArchiveFlockAttractors(ar, m_Attractors, read))
        return 0;
    SetWalkerModel(model);
    if (read.GetCount() > 0)
    {
        SceneListReleaseAll(m_Attractors, [](CSceneMobilFlockAttractor*) {});
        for (CMwNod* nod : read)
            AddAttractor(nod);
    }
    return 0;
}

u32 CSceneExtraFlockingCharacters::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == Member_Model)
        return MwAnswerNod(path, out, m_Model.Get());
    return CSceneMobil::VirtualGet(path, out);
}

u32 CSceneExtraFlockingCharacters::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Model)
        return CSceneMobil::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, m_Model.Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    // As with BirdModel, a path that goes past the member is handled by ParamSet on the held
    // model. Otherwise the value becomes the model, and it is refused unless it is a character
    // toy.
    return SetWalkerModel(static_cast<CMwNod*>(const_cast<void*>(value))) ? MwParam_Ok : MwParam_NotFound;
}

u32 CSceneExtraFlockingCharacters::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Attractors)
        return CSceneMobil::VirtualAdd(path, value);
    // Pops the Attractors member; anything left names an element to forward into.
    path->Pop(nullptr);
    if (path->HasCurrent())
    {
        u32 index = 0;
        if (path->PopIndex(&index) != MwParam_Ok || index >= m_Attractors.GetCount())
            return MwParam_NullOrRange;
        return m_Attractors[index]->ParamAdd(path, value);
    }
    // Answers Ok even when AddAttractor refuses the node.
    AddAttractor(static_cast<CMwNod*>(const_cast<void*>(value)));
    return MwParam_Ok;
}

u32 CSceneExtraFlockingCharacters::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Attractors)
        return CSceneMobil::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    if (!MwPopElementIndex(path, value, index))
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return index < m_Attractors.GetCount() ? m_Attractors[index]->ParamSub(path, value)
                                               : MwParam_NullOrRange;
    // An index past the count is ignored, but the answer is still Ok.
    RemoveAttractor(index);
    return MwParam_Ok;
}
