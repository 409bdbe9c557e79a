/*
 * Runs an ambient flock of birds as a scene mobil. Start turns each attractor's SpawnCount into
 * kinematic bird mobils made from one model, then installs two fast-call commands. StepNeighbours
 * runs on the simulation-step scheme: for each bird that is due, it gathers the birds it sees into
 * shared scratch lists with FindNeighbours and passes them to SteerBird. UpdateBirdFrames runs on
 * the update scheme and shows the child of each bird's tree that matches its glide, flap or stand
 * state. m_Birds and m_BirdStates are parallel lists, kept index for index by Start and cleared
 * together by StopKeepingStep.
 */
#include "scene/toys/SceneExtraFlocking.h"

#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmMat3.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneNodList.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/SceneSoundSource.h"
#include "scene/SceneToy.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "system/SystemNodArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CSceneExtraFlocking, CSceneMobil)

namespace
{
// Access for members stored directly in a field.
constexpr u32 FlockPlain = MwAccess_Read | MwAccess_Write;
// Access for BirdModel and Sound, which have no field and are read and written through VirtualGet
// and VirtualSet.
constexpr u32 FlockComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

// R v with the matrix read row by row from m[0..8]: a vector in a body's own axes turned into
// world axes.
GmVec3 Mul(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[1] * v.y + r.m[2] * v.z, r.m[3] * v.x + r.m[4] * v.y + r.m[5] * v.z,
            r.m[6] * v.x + r.m[7] * v.y + r.m[8] * v.z};
}

// Rᵀ v: a world offset in the bird's own axes.
GmVec3 MulT(const GmMat3& r, const GmVec3& v)
{
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

f32 Dot(const GmVec3& a, const GmVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// (e / scale) ^ k; no term (0) for a scale of 0.
f32 Weight(f32 e, f32 scale, f32 k)
{
    return scale == 0.f ? 0.f : std::pow(e / scale, k);
}

f32 Clamp(f32 value, f32 lo, f32 hi)
{
    if (value <= lo)
        return lo;
    if (value >= hi)
        return hi;
    return value;
}

// Keeps the x and z of the position and moves it to the given height. The rotation is rebuilt by
// SetFromDir from the x and z parts of rotation column 2 (m[2], m[8]), with up as the y part; with
// up 0 the direction has no vertical part.
GmIso4 PlacedLevel(const GmIso4& location, f32 up, f32 height)
{
    GmIso4 placed;
    placed.m_Rot.SetFromDir({location.m_Rot.m[2], up, location.m_Rot.m[8]}, false);
    placed.m_Trans = {location.m_Trans.x, height, location.m_Trans.z};
    return placed;
}
} // namespace

// Start and Stop are actions, and BirdModel and Sound are computed members. Attractors is a
// container whose additions and removals go through VirtualAdd and VirtualSub. Volatility is
// limited to 0..1, and the rest map straight onto their m_ fields.
struct CSceneExtraFlocking::SMwMembers
{
    using C = CSceneExtraFlocking;
    static inline CMwMemberInfoAction Start =
        MwMemberAction(Member_Start, "Start", MW_ACTION(C, Start), "Start", MwAccess_Write);
    static inline CMwMemberInfoAction Stop =
        MwMemberAction(Member_Stop, "Stop", MW_ACTION(C, Stop), "Stop", MwAccess_Write);
    static inline CMwMemberInfoClass BirdModel =
        MwMemberClass(Member_BirdModel, "BirdModel", MW_NO_FIELD, "BirdModel", FlockComputed,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoClass Sound =
        MwMemberClass(Member_Sound, "Sound", MW_NO_FIELD, "Sound", FlockComputed, MwToolFlags_Default,
                      &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoContainer Attractors = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Attractors, "Attractors",
        MW_FIELD(C, m_Attractors), "Attractors", MwAccess_Read | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Attractor", &CSceneMobilFlockAttractor::s_MwClassInfo);
    static inline CMwMemberInfoRealRange Volatility =
        MwMemberRealRange(Member_Volatility, "Volatility", MW_FIELD(C, m_Volatility), "Volatility",
                          FlockPlain, MwToolFlags_Default, 0.f, 1.f);
// Each FLOCK_REAL or FLOCK_NAT line declares a plain member bound to the field m_Name, with Name
// also used as its string and as its id suffix.
#define FLOCK_REAL(Name)               \
    static inline CMwMemberInfo Name = \
        MwMemberValue(EMwType_Real, Member_##Name, #Name, MW_FIELD(C, m_##Name), #Name, FlockPlain)
#define FLOCK_NAT(Name)                \
    static inline CMwMemberInfo Name = \
        MwMemberValue(EMwType_Natural, Member_##Name, #Name, MW_FIELD(C, m_##Name), #Name, FlockPlain)
    FLOCK_REAL(Range);
    FLOCK_REAL(CosViewAngle);
    FLOCK_REAL(MinSpeed);
    FLOCK_REAL(MaxSpeed);
    FLOCK_NAT(UpdateFrequency);
    FLOCK_REAL(Variance);
    FLOCK_REAL(vAvoidance);
    FLOCK_REAL(kAvoidance);
    FLOCK_REAL(vGrouping);
    FLOCK_REAL(kGrouping);
    FLOCK_REAL(vMatching);
    FLOCK_REAL(kMatching);
    FLOCK_REAL(vGroundAvoid);
    FLOCK_REAL(kGroundAvoid);
    FLOCK_REAL(GroundAltitude);
    FLOCK_NAT(StandingDuration);
    FLOCK_NAT(AnimPeriod);
#undef FLOCK_REAL
#undef FLOCK_NAT
    // The list registered below, in the order of the Member_ enum.
    static inline CMwMemberInfo* const Table[] = {&Start,           &Stop,
                                                  &BirdModel,       &Sound,
                                                  &Attractors,      &Volatility,
                                                  &Range,           &CosViewAngle,
                                                  &MinSpeed,        &MaxSpeed,
                                                  &UpdateFrequency, &Variance,
                                                  &vAvoidance,      &kAvoidance,
                                                  &vGrouping,       &kGrouping,
                                                  &vMatching,       &kMatching,
                                                  &vGroundAvoid,    &kGroundAvoid,
                                                  &GroundAltitude,  &StandingDuration,
                                                  &AnimPeriod};
};
MW_REGISTER_MEMBERS(CSceneExtraFlocking, CSceneExtraFlocking::SMwMembers::Table)

CSceneExtraFlocking::CSceneExtraFlocking()
{
    SetDefaults();
}

CSceneExtraFlocking::~CSceneExtraFlocking()
{
    // Stop uninstalls both commands, which call back into this object, and releases every bird
    // before the references are dropped.
    Stop();
    m_BirdModel = nullptr;
    m_Sound = nullptr;
    // The attractors are released with nothing done to each one.
    SceneListReleaseAll(m_Attractors, [](CSceneMobilFlockAttractor*) {});
}

void CSceneExtraFlocking::SetDefaults()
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
    m_vGroundAvoid = 5.f;
    m_kGroundAvoid = -2.f;
    m_GroundAltitude = 0.f;
    m_StandingDuration = 2000;
    m_AnimPeriod = 50;
}

void CSceneExtraFlocking::ResetDefaults()
{
    CreateSolid();
    SetDefaults();
}

bool CSceneExtraFlocking::SetBirdModel(CMwNod* model)
{
    // Null is accepted and clears the model. Any other node must be a solid or a mobil, the two
    // kinds Start knows how to instantiate.
    if (model && !model->IsKindOf(CPlugSolid::ClassId) && !model->IsKindOf(CSceneMobil::ClassId))
        return false;
    m_BirdModel = model;
    return true;
}

void CSceneExtraFlocking::SetSound(CPlugSound* sound)
{
    m_Sound = sound;
}

void CSceneExtraFlocking::AddAttractor(CMwNod* attractor)
{
    // Duplicates are refused, so each attractor is listed once and spawns once per Start.
    if (!attractor || !attractor->IsKindOf(CSceneMobilFlockAttractor::ClassId) ||
        SceneListIndexOf(m_Attractors, attractor) >= 0)
        return;
    SceneListAdd(m_Attractors, static_cast<CSceneMobilFlockAttractor*>(attractor));
}

void CSceneExtraFlocking::RemoveAttractor(u32 index)
{
    if (index < m_Attractors.GetCount())
        SceneListTake(m_Attractors, index);
}

void CSceneExtraFlocking::OnAddedToScene()
{
    CSceneMobil::OnAddedToScene();
    // A flock stored as running (m_IsRunning read from the archive) is rebuilt in the new scene.
    // Stop clears any birds and commands, and Start spawns fresh ones at the attractors.
    if (m_IsRunning)
    {
        Stop();
        Start();
    }
}

void CSceneExtraFlocking::SetTreesVisible(bool visible)
{
    // Attractors and this mobil are shown only while stopped: Start hides them and StopKeepingStep
    // shows them again.
    for (CSceneMobilFlockAttractor* attractor : m_Attractors)
        attractor->SetTreeVisible(visible);
    SetTreeVisible(visible);
}

void CSceneExtraFlocking::Start()
{
    // Without a model nothing can be spawned. If birds are already present the flock is running,
    // so a second Start changes nothing. m_IsRunning is set only after this check.
    if (!m_BirdModel || m_Birds.GetCount() > 0)
        return;
    m_IsRunning = 1;
    for (CSceneMobilFlockAttractor* attractor : m_Attractors)
    {
        CSceneSector* sector = attractor->GetSector();
        // An attractor outside any sector, or with no location there, spawns nothing.
        const GmIso4* at = sector ? attractor->GetLocation(sector) : nullptr;
        if (!at)
            continue;
        const GmIso4 location = *at;
        // The sum is taken in 64 bits so a huge SpawnCount cannot wrap. The loop below stops at
        // MaxBirds: with 4000 birds present and a SpawnCount of 200, only 96 more are made.
        if (m_Birds.GetCount() + static_cast<u64>(attractor->m_SpawnCount) > MaxBirds)
        {
            LogLine.Clear();
            LogLine.AppendFormat("Flocking: SpawnCount %u cut (at most %u birds)\r\n",
                                 attractor->m_SpawnCount, MaxBirds);
            LogFlush();
        }
        for (u32 k = 0; k < attractor->m_SpawnCount && m_Birds.GetCount() < MaxBirds; ++k)
        {
            // A solid model gets a fresh mobil holding an instance of the solid; a mobil model is
            // instantiated as a whole.
            CMwNodRef<CSceneMobil> bird;
            if (m_BirdModel->IsKindOf(CPlugSolid::ClassId))
            {
                bird = new CSceneMobil;
                bird->SetSolid(static_cast<CPlugSolid*>(m_BirdModel.Get())->Instantiate());
            }
            else
                bird = static_cast<CSceneMobil*>(m_BirdModel.Get())->Instantiate();
            // A failed instantiation is skipped but k still advances, so that attractor ends up
            // with fewer birds.
            if (!bird)
                continue;
            CHmsItem* item = bird->GetItem();
            // Birds move as kinematic solids without collisions or contact reports; SteerBird
            // drives them only by setting velocities.
            item->SetCollisionGroup(0);
            item->SetDynamicType(EHmsDynamicType_Solid);
            item->SetContactInterest(EHmsContactInterest_None);
            item->SetKinematicOnly(true);
            SceneListAdd(m_Birds, bird.Get());
            // The state is appended at the same index as the bird, with the spawning attractor as
            // its home.
            m_BirdStates.Add(SFlockBird{0, 0, attractor, EFlockBirdState_Glide});
            GmIso4 placed = location;
            // Bird k sits k units along world x from the attractor: 0, 1, 2 and so on.
            placed.m_Trans.x += static_cast<f32>(k);
            sector->AddMobil(bird.Get(), placed);
            // Only the first bird of each attractor carries a sound source.
            if (k == 0 && m_Sound)
            {
                CMwNodRef<CSceneSoundSource> source(new CSceneSoundSource);
                CMwNod* copy = m_Sound.Get();
                // A private copy: the source may change it.
                if (DuplicateNod(copy, false) && copy && copy->IsKindOf(CPlugSound::ClassId))
                {
                    CMwNodRef<CPlugSound> sound(static_cast<CPlugSound*>(copy));
                    sound->SetType3d(2);
                    source->SetSound(sound.Get());
                }
                CSceneObjectLink* link = nullptr;
                // AttachObject reports the link through its reference argument. Without a link,
                // the source is neither added to the sector nor switched on.
                bird->AttachObject(source.Get(), link);
                if (link)
                {
                    link->SwitchOn();
                    sector->AddObject(source.Get(), location);
                    source->SwitchOn();
                }
            }
        }
    }
    SetTreesVisible(false);
    // A step command that survived a restart from StepNeighbours is kept. A new frame command is
    // made on every Start, since StopKeepingStep always drops it.
    if (!m_StepCmd)
    {
        m_StepCmd = new CMwCmdFastCall(this, &CSceneExtraFlocking::StepNeighbours);
        m_StepCmd->SetScheme(StepScheme);
        m_StepCmd->Install();
    }
    m_FramesCmd = new CMwCmdFastCall(this, &CSceneExtraFlocking::UpdateBirdFrames);
    m_FramesCmd->SetScheme(FramesScheme);
    m_FramesCmd->Install();
}

void CSceneExtraFlocking::Stop()
{
    StopKeepingStep(false);
}

void CSceneExtraFlocking::StopKeepingStep(bool keepStep)
{
    // The step command is dropped unless keepStep is set; the frame command is always dropped.
    // Each is uninstalled before its reference is cleared.
    for (CMwNodRef<CMwCmdFastCall>* cmd : {&m_StepCmd, &m_FramesCmd})
    {
        if (keepStep && cmd == &m_StepCmd)
            continue;
        if (*cmd)
            (*cmd)->Uninstall();
        *cmd = nullptr;
    }
    // Each bird is detached from its sector as it is released.
    SceneListReleaseAll(m_Birds, [](CSceneMobil* bird) { bird->Detach(); });
    m_BirdStates.Clear();
    m_IsRunning = 0;
    SetTreesVisible(true);
}

u32 CSceneExtraFlocking::Wait(u32 period) const
{
    const double p = static_cast<double>(period);
    // Example: a period of 100 and a Variance of 0.15 give lo 85 and hi 115, so the span is 31,
    // and a draw of 0.5 yields 85 + 15.5, truncated to 100.
    const double lo = std::trunc(p * (1.0 - static_cast<double>(m_Variance)));
    const double hi = std::trunc(p * (1.0 + static_cast<double>(m_Variance)));
    const double draw = static_cast<double>(GetMwRandom().Next()) / 32768.0;
    return static_cast<u32>(static_cast<s64>(lo + draw * (hi - lo + 1.0)));
}

void CSceneExtraFlocking::FindNeighbours(u32 i, const GmVec3& position, const GmVec3& forward)
{
    // Emptied, not freed: reused by every bird.
    m_Neighbours.SetCount(0);
    // Both lists grow in step, so m_NeighbourStates[j] is the state of m_Neighbours[j].
    m_NeighbourStates.SetCount(0);
    CSceneSector* sector = m_Birds[i]->GetSector();
    const f32 range2 = m_Range * m_Range;
    for (u32 j = 0; j < m_Birds.GetCount(); ++j)
    {
        if (j == i)
            continue;
        // Positions are read in bird i's sector; a bird with no location there is not a neighbour.
        const GmIso4* other = m_Birds[j]->GetLocation(sector);
        if (!other)
            continue;
        const GmVec3 d = position - other->m_Trans;
        const f32 d2 = d.GetSquaredLength();
        // The cosine between D and the forward axis must exceed CosViewAngle. With the default
        // -0.25, a bird at 90 degrees (cosine 0) is seen and one at cosine -0.5 is not. Range is
        // compared squared, so the square root is taken only once the range test passes.
        if (d2 <= range2 && std::sqrt(d2) * m_CosViewAngle < Dot(d, forward))
        {
            m_Neighbours.Add(m_Birds[j]);
            m_NeighbourStates.Add(&m_BirdStates[j]);
        }
    }
}

void CSceneExtraFlocking::StepNeighbours()
{
    // With no model, Start returns at once, so this retry runs on every step until a model is set.
    if (m_Birds.GetCount() == 0)
    {
        // The restart keeps the command that is running (installed, alive):
        // deleting it, or installing a new one in the buffer being run, would
        // act on the run in progress.
        StopKeepingStep(true);
        Start();
        return;
    }
    // The game time of the timed step being run (a frame may run several).
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a buffer core the time is 0, so only birds whose NextUpdateTime is 0 are due.
    const u32 now = core ? *core->GetClock().GetStepTime() : 0;
    for (u32 i = 0; i < m_Birds.GetCount(); ++i)
    {
        CSceneMobil* bird = m_Birds[i];
        SFlockBird& state = m_BirdStates[i];
        CSceneSector* sector = bird->GetSector();
        const GmIso4* location = bird->GetLocation(sector);
        if (!location)
            continue;
        // States start with NextUpdateTime 0, so every bird is steered on the first step after
        // Start.
        if (state.NextUpdateTime <= now)
        {
            FindNeighbours(i, location->m_Trans, location->m_Rot.GetColumn(2));
            SteerBird(now, bird, state, m_Neighbours, m_NeighbourStates);
        }
        else if (state.State == EFlockBirdState_Stand)
        {
            // A standing bird that is not yet due is made due now when any repulsor lies within 10
            // units. Attractors that are not repulsors are skipped.
            for (CSceneMobilFlockAttractor* attractor : m_Attractors)
            {
                CSceneSector* at = attractor->GetSector();
                const GmIso4* a = (at && attractor->m_IsRepulsor) ? attractor->GetLocation(at) : nullptr;
                if (a && (a->m_Trans - location->m_Trans).GetLength() <= 10.f)
                    state.NextUpdateTime = now;
            }
        }
    }
}

void CSceneExtraFlocking::SteerBird(u32 now, CSceneMobil* bird, SFlockBird& state,
                                    const CFastBuffer<CSceneMobil*>& neighbours,
                                    const CFastBuffer<SFlockBird*>& neighbourStates)
{
    CSceneSector* sector = bird->GetSector();
    const GmIso4* at = bird->GetLocation(sector);
    if (!at)
        return;
    const GmIso4 location = *at;
    const GmMat3& r = location.m_Rot;
    const GmVec3 p = location.m_Trans;
    CHmsItem* item = bird->GetItem();

    // The next update is scheduled before anything else. On landing it is then replaced by the
    // standing wait.
    state.NextUpdateTime = now + Wait(m_UpdateFrequency);
    GmVec3 v0{0.f, 0.f, 0.f};
    item->GetLinearVelocity(v0);
    GmVec3 a{0.f, 0.f, 0.f};
    GmVec3 g{0.f, 0.f, 0.f};
    GmVec3 m{0.f, 0.f, 0.f};
    for (CSceneMobil* neighbour : neighbours)
    {
        const GmIso4* n = neighbour->GetLocation(sector);
        if (!n)
            continue;
        // l is the neighbour's offset in the bird's own axes, so every term below is summed in
        // those axes, and f.z later bounds the forward speed.
        const GmVec3 l = MulT(r, n->m_Trans - p);
        // The 0.0001 keeps e above zero for birds at the same spot, so the negative powers stay
        // finite.
        const f32 e = l.GetLength() + 0.0001f;
        // Example with defaults: a neighbour 15 units away gets an avoidance weight of (15/30)^-8
        // = 256 pushing away and a grouping weight of (15/10)^1 = 1.5 pulling in.
        a += l * -Weight(e, m_vAvoidance, m_kAvoidance);
        g += l * Weight(e, m_vGrouping, m_kGrouping);
        GmVec3 vn{0.f, 0.f, 0.f};
        neighbour->GetItem()->GetLinearVelocity(vn);
        // The neighbour's velocity is turned from its own axes to world by its rotation, then into
        // the bird's axes, and weighted by (e / vMatching) ^ kMatching.
        m += MulT(r, Mul(n->m_Rot, vn)) * Weight(e, m_vMatching, m_kMatching);
    }
    for (CSceneMobilFlockAttractor* attractor : m_Attractors)
    {
        CSceneSector* as = attractor->GetSector();
        const GmIso4* al = as ? attractor->GetLocation(sector) : nullptr;
        if (!al)
            continue;
        // An attractor that spawns birds pulls or pushes only its own birds; one with SpawnCount 0
        // acts on every bird.
        if (attractor->m_SpawnCount != 0 && attractor != state.HomeAttractor)
            continue;
        const GmVec3 l = MulT(r, al->m_Trans - p);
        const f32 e = l.GetLength() + 0.0001f;
        const f32 w = attractor->GetWeight(e, 10.f);
        if (attractor->m_IsRepulsor)
            a += l * -w;
        else
            g += l * w;
    }

    const f32 h = p.y - m_GroundAltitude;
    // The ground term aims at the point (0, h, 0) while the bird is above ground level, and at (0,
    // 0.1, 0) otherwise.
    const GmVec3 target = h > 0.f ? GmVec3{0.f, h, 0.f} : GmVec3{0.f, 0.1f, 0.f};
    // Reaching ground level lands the bird unless it already stands or StandingDuration is 0. The
    // bird is stopped, laid level at GroundAltitude and left until the standing wait (about 2000
    // ms by default) ends.
    if (h <= 0.f && state.State != EFlockBirdState_Stand && m_StandingDuration != 0)
    {
        state.State = EFlockBirdState_Stand;
        state.NextUpdateTime = now + Wait(m_StandingDuration);
        item->SetAngularVelocity({0.f, 0.f, 0.f});
        item->SetLinearVelocity({0.f, 0.f, 0.f});
        bird->SetLocation(PlacedLevel(location, 0.f, m_GroundAltitude), sector);
        return;
    }
    const GmVec3 w = MulT(r, target - p);
    // The ground term is scaled by 10 and added to the avoidance sum.
    a += w * (10.f * Weight(w.GetLength() + 0.0001f, m_vGroundAvoid, m_kGroundAvoid));

    GmIso4 current = location;
    // A standing bird that is due is lifted 0.5 above the ground, with 0.2 as the vertical part of
    // its direction. It then wakes up to two standing neighbours, out of five random picks, by
    // making them due after one update wait. The state chosen below is never Stand, so this update
    // puts the bird back to gliding or flapping.
    if (state.State == EFlockBirdState_Stand)
    {
        current = PlacedLevel(location, 0.2f, m_GroundAltitude + 0.5f);
        bird->SetLocation(current, sector);
        u32 wakeUps = 0;
        for (u32 tries = 0; tries < 5 && wakeUps < 2 && neighbourStates.GetCount() > 0; ++tries)
        {
            const u32 pick = static_cast<u32>(static_cast<double>(GetMwRandom().Next()) / 32768.0 *
                                              static_cast<double>(neighbourStates.GetCount()));
            SFlockBird* other = neighbourStates[pick];
            if (other->State == EFlockBirdState_Stand)
            {
                other->NextUpdateTime = now + Wait(m_UpdateFrequency);
                ++wakeUps;
            }
        }
        // current is read again after SetLocation, so the roll term below is measured on the
        // placed pose.
        if (const GmIso4* moved = bird->GetLocation(sector))
            current = *moved;
    }

    const GmVec3 f = a + g + m;
    const f32 n = f.GetLength() + 0.0001f;
    // ca is the vertical share of the force. cb is 0 when the force points along the bird's z and
    // grows to 2 when it points backwards; its sign follows x, so it names the turn side.
    const f32 ca = f.y / n;
    f32 cb = 1.f - f.z / n;
    if (f.x < 0.f)
        cb = -cb;
    // cc is how far rotation entry m[4] is from 1, with its sign taken from m[3]; it enters the
    // third spin component with weight -10.
    f32 cc = 1.f - current.m_Rot.m[4];
    if (current.m_Rot.m[3] < 0.f)
        cc = -cc;
    // Example: a force straight ahead gives ca 0 and cb 0, so a level bird's target spin is zero.
    // A force fully toward positive x on a level bird gives cb 1 and a target of (0, 1, -4), the
    // last cut from -5.
    const GmVec3 targetW{Clamp(-6.f * ca, -3.f, 3.f), Clamp(2.f * cb, -1.f, 1.f),
                         Clamp(-5.f * cb - 10.f * cc, -4.f, 4.f)};
    GmVec3 w0{0.f, 0.f, 0.f};
    item->GetAngularVelocity(w0);
    // Volatility blends old and target: with 0.65, the new spin is 0.35 of the old plus 0.65 of
    // the target.
    item->SetAngularVelocity(w0 * (1.f - m_Volatility) + targetW * m_Volatility);

    // With MaxSpeed 30 and MinSpeed 10: sideways speed stays within ±0.3, vertical within
    // -3.75..2.25, and forward speed within 10..30.
    const GmVec3 targetV{Clamp(f.x, -0.01f * m_MaxSpeed, 0.01f * m_MaxSpeed),
                         Clamp(f.y, -0.125f * m_MaxSpeed, 0.075f * m_MaxSpeed),
                         Clamp(f.z, m_MinSpeed, m_MaxSpeed)};
    // Forward speeds above the mean of MinSpeed and MaxSpeed (20 by default) flap, and the rest
    // glide. StateChangeTime changes only on a switch, and it drives the flap cycle.
    const u32 next =
        targetV.z > (m_MinSpeed + m_MaxSpeed) * 0.5f ? EFlockBirdState_Flap : EFlockBirdState_Glide;
    if (next != state.State)
    {
        state.StateChangeTime = now;
        state.State = next;
    }
    item->SetLinearVelocity(v0 * (1.f - m_Volatility) + targetV * m_Volatility);
}

void CSceneExtraFlocking::UpdateBirdFrames()
{
    const u32 now = CSceneToy::GameTimeNow();
    // now is the game time of this frame, not the step time used for steering.
    const u32 period = m_AnimPeriod ? m_AnimPeriod : 1;
    for (u32 i = 0; i < m_Birds.GetCount(); ++i)
    {
        CPlugTree* tree = m_Birds[i]->GetTree();
        const u32 n = tree ? tree->GetChildCount() : 0;
        SFlockBird& state = m_BirdStates[i];
        const bool standing = state.State == EFlockBirdState_Stand;
        // With two children, the first is shown in flight and the second while standing. Trees
        // with fewer children are left as they are.
        if (n == 2)
        {
            tree->GetChild(0)->SetFlag(CPlugTree::Flag_IsVisible, !standing);
            tree->GetChild(1)->SetFlag(CPlugTree::Flag_IsVisible, standing);
        }
        else if (n > 2)
        {
            // Zero marks a time never set, so a bird's first frame starts its cycle here.
            if (state.StateChangeTime == 0)
                state.StateChangeTime = now;
            // Example: with 5 children and an AnimPeriod of 50, 170 ms after the last change gives
            // (170 / 50) % 4 = 3, so child 3 shows while flapping. The last child is kept for
            // standing.
            const u32 k = ((now - state.StateChangeTime) / period) % (n - 1);
            tree->GetChild(n - 1)->SetFlag(CPlugTree::Flag_IsVisible, standing);
            for (u32 j = 0; j + 1 < n; ++j)
            {
                // Gliding shows child 0, flapping shows child k, and standing shows none of these.
                const bool visible = (state.State == EFlockBirdState_Glide && j == 0) ||
                                     (state.State == EFlockBirdState_Flap && j == k);
                tree->GetChild(j)->SetFlag(CPlugTree::Flag_IsVisible, visible);
            }
        }
    }
}

u32 CSceneExtraFlocking::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // These reads and writes define the chunk's layout, so their order must stay the same in both
    // directions.
    case ClassId:
    {
        ar.ArchiveBool(&m_IsRunning);
        ar.ArchiveReal(&m_Range);
        ar.ArchiveReal(&m_CosViewAngle);
        ar.ArchiveReal(&m_MinSpeed);
        ar.ArchiveReal(&m_MaxSpeed);
        ar.ArchiveNat32(&m_UpdateFrequency);
        ar.ArchiveReal(&m_Variance);
        for (f32* value : {&m_vAvoidance, &m_kAvoidance, &m_vGrouping, &m_kGrouping, &m_vMatching,
                           &m_kMatching, &m_Volatility, &m_vGroundAvoid, &m_kGroundAvoid, &m_GroundAltitude})
            ar.ArchiveReal(value);
        // The model goes through a local pointer, so a node of another class read from a file is
        // refused by SetBirdModel instead of being stored.
        CMwNod* model = m_BirdModel.Get();
        ar.ArchiveNodRef(model);
        ar.ArchiveNat32(&m_StandingDuration);
        ar.ArchiveNat32(&m_AnimPeriod);
        CFastBuffer<CMwNod*> read;
        // A failure in the attractor list ends the chunk before the model is set; the chunk
        // returns 0 either way.
        if (!SceneArchiveFlockAttractors(ar, m_Attractors, read))
            return 0;
        SetBirdModel(model);
        // Only a non-empty read replaces the list, and each read node is filtered and deduplicated
        // by AddAttractor.
        if (read.GetCount() > 0)
        {
            SceneListReleaseAll(m_Attractors, [](CSceneMobilFlockAttractor*) {});
            for (CMwNod* nod : read)
                AddAttractor(nod);
        }
        return 0;
    }
    case ClassId + 1:
    {
        CMwNod* sound = m_Sound.Get();
        ar.ArchiveNodRef(sound);
        // Only when reading: a sound of another class becomes null.
        if (!ar.IsWriting())
            SetSound(sound && sound->IsKindOf(CPlugSound::ClassId) ? static_cast<CPlugSound*>(sound)
                                                                   : nullptr);
        return 0;
    }
    default:
        return CSceneMobil::ArchiveChunk(ar, chunkId);
    }
}

u32 CSceneExtraFlocking::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_BirdModel:
        // BirdModel and Sound have no field, so their values are answered here.
        return MwAnswerNod(path, out, m_BirdModel.Get());
    case Member_Sound:
        return MwAnswerNod(path, out, m_Sound.Get());
    default:
        return CSceneMobil::VirtualGet(path, out);
    }
}

u32 CSceneExtraFlocking::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_BirdModel && id != Member_Sound)
        return CSceneMobil::VirtualSet(path, value);
    // current is the node the path may continue into.
    CMwNod* current = id == Member_BirdModel ? m_BirdModel.Get() : static_cast<CMwNod*>(m_Sound.Get());
    u32 result = MwParam_Ok;
    // When MwForwardPastNod takes the path, the lambda has run ParamSet on the held node and its
    // result is returned. Otherwise the value is the new node itself.
    if (MwForwardPastNod(path, current, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (id == Member_BirdModel)
        return SetBirdModel(nod) ? MwParam_Ok : MwParam_NotFound;
    // A null sound is accepted and clears the sound; a node of another class is refused.
    if (nod && !nod->IsKindOf(CPlugSound::ClassId))
        return MwParam_NotFound;
    SetSound(static_cast<CPlugSound*>(nod));
    return MwParam_Ok;
}

u32 CSceneExtraFlocking::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Attractors)
        return CSceneMobil::VirtualAdd(path, value);
    // Pops the Attractors member. Anything left names an element, and the call goes on into that
    // attractor.
    path->Pop(nullptr);
    if (path->HasCurrent())
    {
        u32 index = 0;
        if (path->PopIndex(&index) != MwParam_Ok || index >= m_Attractors.GetCount())
            return MwParam_NullOrRange;
        return m_Attractors[index]->ParamAdd(path, value);
    }
    // With nothing after the member, the value is appended as an attractor, and the answer is Ok
    // even when AddAttractor refuses it.
    AddAttractor(static_cast<CMwNod*>(const_cast<void*>(value)));
    return MwParam_Ok;
}

u32 CSceneExtraFlocking::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Attractors)
        return CSceneMobil::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // Without an element index the call fails with NullOrRange.
    if (!MwPopElementIndex(path, value, index))
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return index < m_Attractors.GetCount() ? m_Attractors[index]->ParamSub(path, value)
                                               : MwParam_NullOrRange;
    // RemoveAttractor ignores an index past the count, but the answer is still Ok.
    RemoveAttractor(index);
    return MwParam_Ok;
}
