/*
 * Runs boid-style flocking for toy birds. One bird is the master: it owns an SBirdFlockParams with
 * the tuning values, the member list, the sphere location and a step command, while each member
 * only points at it. The master's FlockStep visits the members that are due, gathers what each
 * sees with FindFlockNeighbours, and steers it with SteerFlockBird. Links between birds and to the
 * sphere are uncounted and tracked through dependant registrations, which Forget clears when a
 * node is destroyed or released. The parameter members have no field and go through the bird's
 * master, so a bird without one reads zeros and its writes are dropped.
 */
#include "scene/toys/SceneToyBird.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsItem.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene.h"
#include "scene/SceneLocation.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneFlockSteer.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneToyBird, CSceneToy)

namespace
{
// Flock members have no field: they are routed through VirtualGet and VirtualSet to the master's
// parameters.
constexpr u32 BirdComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

// The real parameters by member id; null for the others.
f32* BirdRealParam(SBirdFlockParams& p, u32 memberId)
{
    switch (memberId)
    {
    case CSceneToyBird::Member_Volatility:
        return &p.Volatility;
    case CSceneToyBird::Member_Range:
        return &p.Range;
    case CSceneToyBird::Member_CosViewAngle:
        return &p.CosViewAngle;
    case CSceneToyBird::Member_MinSpeed:
        return &p.MinSpeed;
    case CSceneToyBird::Member_MaxSpeed:
        return &p.MaxSpeed;
    case CSceneToyBird::Member_Variance:
        return &p.Variance;
    case CSceneToyBird::Member_MaxFlockSize:
        return &p.MaxFlockSize;
    case CSceneToyBird::Member_vAvoidance:
        return &p.vAvoidance;
    case CSceneToyBird::Member_kAvoidance:
        return &p.kAvoidance;
    case CSceneToyBird::Member_vGrouping:
        return &p.vGrouping;
    case CSceneToyBird::Member_kGrouping:
        return &p.kGrouping;
    case CSceneToyBird::Member_vMatching:
        return &p.vMatching;
    case CSceneToyBird::Member_kMatching:
        return &p.kMatching;
    case CSceneToyBird::Member_vSphereAvoidance:
        return &p.vSphereAvoidance;
    case CSceneToyBird::Member_kSphereAvoidance:
        return &p.kSphereAvoidance;
    default:
        return nullptr;
    }
}

// Every parameter from Volatility on is a real but UpdateFrequency.
bool IsBirdRealParam(u32 memberId)
{
    // This rests on the ids running from Volatility to kSphereAvoidance with no other id between
    // them but UpdateFrequency. Each id it accepts has a case in BirdRealParam.
    return memberId >= CSceneToyBird::Member_Volatility &&
           memberId <= CSceneToyBird::Member_kSphereAvoidance &&
           memberId != CSceneToyBird::Member_UpdateFrequency;
}

// A master, a member or the sphere location: written as a reference that is
// not counted, read as one that the load lets go of when nothing else in the
// file holds the node (the scene holds a flock's birds). The links are
// watched, so a node let go of is forgotten.
void ReadOrWriteLink(CClassicArchive& ar, CMwNod*& nod)
{
    if (ar.IsWriting())
        ar.ArchiveUncountedNodRef(nod);
    else
        nod = CSystemNodArchive::ArchiveDroppedNodRef(ar, true);
}

// The velocity of the item in its own axes.
GmVec3 BirdLinearVelocity(const CSceneToyBird* bird)
{
    GmVec3 v{0.f, 0.f, 0.f}; // an item without a body reports nothing
    bird->GetItem()->GetLinearVelocity(v);
    return v;
}
} // namespace

struct CSceneToyBird::SMwMembers
{
    using C = CSceneToyBird;
    static inline CMwMemberInfoAction MakeFlockMaster =
        MwMemberAction(Member_MakeFlockMaster, "MakeFlockMaster", MW_ACTION(C, MakeFlockMaster),
                       "MakeFlockMaster", MwAccess_Write);
    static inline CMwMemberInfoAction LeaveFlock = MwMemberAction(
        Member_LeaveFlock, "LeaveFlock", MW_ACTION(C, LeaveFlock), "LeaveFlock", MwAccess_Write);
    static inline CMwMemberInfoClass SphereLocation =
        MwMemberClass(Member_SphereLocation, "SphereLocation", MW_NO_FIELD, "SphereLocation",
                      BirdComputed | MwAccess_VirtualAdd | MwAccess_VirtualSub, MwToolFlags_Default,
                      &CSceneLocation::s_MwClassInfo);
    static inline CMwMemberInfoRealRange Volatility =
        MwMemberRealRange(Member_Volatility, "Volatility", MW_NO_FIELD, "Volatility", BirdComputed,
                          MwToolFlags_Default, 0.f, 1.f);
#define BIRD_REAL(Name)                \
    static inline CMwMemberInfo Name = \
        MwMemberValue(EMwType_Real, Member_##Name, #Name, MW_NO_FIELD, #Name, BirdComputed)
    BIRD_REAL(Range);
    BIRD_REAL(CosViewAngle);
    BIRD_REAL(MinSpeed);
    BIRD_REAL(MaxSpeed);
    static inline CMwMemberInfo UpdateFrequency =
        MwMemberValue(EMwType_Natural, Member_UpdateFrequency, "UpdateFrequency", MW_NO_FIELD,
                      "UpdateFrequency", BirdComputed);
    BIRD_REAL(Variance);
    BIRD_REAL(MaxFlockSize);
    BIRD_REAL(vAvoidance);
    BIRD_REAL(kAvoidance);
    BIRD_REAL(vGrouping);
    BIRD_REAL(kGrouping);
    BIRD_REAL(vMatching);
    BIRD_REAL(kMatching);
    BIRD_REAL(vSphereAvoidance);
    BIRD_REAL(kSphereAvoidance);
#undef BIRD_REAL
    // The member order here differs from the order ArchiveFlock reads and writes the fields.
    static inline CMwMemberInfo* const Table[] = {
        &MakeFlockMaster, &LeaveFlock, &SphereLocation,   &Volatility,      &Range,
        &CosViewAngle,    &MinSpeed,   &MaxSpeed,         &UpdateFrequency, &Variance,
        &MaxFlockSize,    &vAvoidance, &kAvoidance,       &vGrouping,       &kGrouping,
        &vMatching,       &kMatching,  &vSphereAvoidance, &kSphereAvoidance};
};
MW_REGISTER_MEMBERS(CSceneToyBird, CSceneToyBird::SMwMembers::Table)

CSceneToyBird::~CSceneToyBird()
{
    // A member leaves its master's list, and a master dissolves its whole flock.
    LeaveFlock();
}

void CSceneToyBird::PrepareFlight()
{
    // The bird gets a solid body in collision group 0 with no contact reports.
    CreateSolid();
    CHmsItem* item = GetItem();
    item->SetCollisionGroup(0);
    item->SetDynamicType(EHmsDynamicType_Solid);
    item->SetContactInterest(EHmsContactInterest_None);
}

SBirdFlockParams* CSceneToyBird::GetMasterParams() const
{
    // A master points at itself, so this returns its own parameters. A bird with no master gets
    // null.
    return m_FlockMaster ? m_FlockMaster->m_FlockParams : nullptr;
}

SBirdFlockParams& CSceneToyBird::MakeParams()
{
    // Made once; a master that already has parameters keeps them and its members.
    if (!m_FlockParams)
        m_FlockParams = new SBirdFlockParams;
    return *m_FlockParams;
}

void CSceneToyBird::SetFlockMaster(CSceneToyBird* master)
{
    if (master == m_FlockMaster)
        return;
    // A master's link to itself is never registered, so a bird never watches itself.
    if (m_FlockMaster && m_FlockMaster != this)
        m_FlockMaster->DependantRemoveIfPresent(this);
    m_FlockMaster = master;
    if (master && master != this)
        master->DependantAdd(this);
}

bool CSceneToyBird::AddMember(CSceneToyBird* bird)
{
    // Callers only use this on a bird whose parameters exist. A bird already listed is refused
    // with false. The master watches each member it adds, other than itself.
    CFastBuffer<CSceneToyBird*>& members = m_FlockParams->Members;
    for (CSceneToyBird* listed : members)
        if (listed == bird)
            return false;
    members.Add(bird);
    if (bird != this)
        bird->DependantAdd(this);
    return true;
}

void CSceneToyBird::RemoveMember(CSceneToyBird* bird, bool unwatch)
{
    if (!m_FlockParams)
        return;
    CFastBuffer<CSceneToyBird*>& members = m_FlockParams->Members;
    const u32 count = members.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (members[i] != bird)
            continue;
        // Swap-remove, so member order is not kept. For example, removing A from [A, B, C] leaves
        // [C, B].
        members[i] = members[count - 1];
        members.RemoveLast();
        // Forget passes false because the member is already going and its registration is handled
        // by the callback.
        if (unwatch && bird != this)
            bird->DependantRemoveIfPresent(this);
        return;
    }
}

void CSceneToyBird::SetSphereLocation(CSceneLocation* location)
{
    // Only a bird with a master can set the sphere. The sphere lands in the master's parameters
    // and is watched by the master, not by this bird.
    SBirdFlockParams* p = GetMasterParams();
    if (!p || p->SphereLocation == location)
        return;
    CSceneToyBird* master = m_FlockMaster;
    if (p->SphereLocation)
        p->SphereLocation->DependantRemoveIfPresent(master);
    p->SphereLocation = location;
    if (location)
        location->DependantAdd(master);
}

bool CSceneToyBird::Forget(CMwNod* nod)
{
    bool known = false;
    if (nod && nod == m_FlockMaster && nod != this)
    {
        m_FlockMaster = nullptr;
        known = true;
    }
    if (m_FlockParams && nod)
    {
        if (nod == m_FlockParams->SphereLocation)
        {
            m_FlockParams->SphereLocation = nullptr;
            known = true;
        }
        for (CSceneToyBird* member : m_FlockParams->Members)
        {
            if (member == nod)
            {
                RemoveMember(member, false);
                known = true;
                // Stops at once because RemoveMember has just changed the buffer being iterated.
                break;
            }
        }
    }
    return known;
}

void CSceneToyBird::OnDependencyDestroyed(CMwNod* nod)
{
    if (!Forget(nod))
        CSceneToy::OnDependencyDestroyed(nod);
}

void CSceneToyBird::OnDependencyReleased(CMwNod* nod)
{
    if (!Forget(nod))
    {
        CSceneToy::OnDependencyReleased(nod);
        return;
    }
    // Runs only after Forget has cleared every pointer to the node.
    nod->DependantRemoveAndCollect(this); // deletes it when nothing else waits on it
}

void CSceneToyBird::AddStepCmd()
{
    // One step command per flock, stored in the master's parameters; later calls do nothing.
    if (m_FlockParams && !m_FlockParams->StepCmd)
        m_FlockParams->StepCmd = m_Mechs.AddFastCall(this, &CSceneToyBird::FlockStep, StepScheme);
}

u32 CSceneToyBird::Wait(u32 period) const
{
    const SBirdFlockParams* p = GetMasterParams();
    // Without a master the variance is 0.
    return FlockWait(period, p ? p->Variance : 0.f);
}

void CSceneToyBird::MakeFlockMaster()
{
    // A bird that already is a master keeps its parameters and its one step
    // command.
    MakeParams();
    if (CScene* scene = GetScene())
    {
        for (u32 i = 0; i < scene->GetMobilCount(); ++i)
        {
            CSceneMobil* mobil = scene->GetMobil(i);
            // Each toy bird in the scene joins, including birds of other flocks: JoinFlock takes
            // them out of those flocks first.
            if (mobil && mobil->IsKindOf(ClassId))
                static_cast<CSceneToyBird*>(mobil)->JoinFlock(this);
        }
    }
    JoinFlock(this); // outside a scene it gathers only itself
    if (!m_FlockParams)
        return;
    const u32 now = GameTimeNow();
    for (CSceneToyBird* member : m_FlockParams->Members)
        member->m_NextUpdateTime = now + Wait(m_FlockParams->UpdateFrequency);
    AddStepCmd();
}

void CSceneToyBird::JoinFlock(CSceneToyBird* master)
{
    // A bird can only join a bird that already has parameters, and rejoining its own master does
    // nothing.
    if (!master || m_FlockMaster == master || !master->m_FlockParams)
        return;
    // Leaving first keeps a bird in at most one member list, and it resets the bird's dynamics.
    LeaveFlock();
    if (!master->m_FlockParams)
        return; // the master was a member of this bird's dissolved flock
    master->AddMember(this);
    SetFlockMaster(master);
}

void CSceneToyBird::LeaveFlock()
{
    // Dynamics are reset even for a bird with no master, so each JoinFlock also starts the bird
    // from rest.
    GetItem()->ResetDynamics();
    CSceneToyBird* master = m_FlockMaster;
    if (!master)
        return;
    master->RemoveMember(this, true);
    if (master == this && m_FlockParams)
    {
        CFastBuffer<CSceneToyBird*>& members = m_FlockParams->Members;
        // Each pass takes members[0] out, either through that member's own LeaveFlock or directly.
        // For example, with [A, B] where B names another master, A leaves by itself and B is
        // removed here.
        while (members.GetCount() > 0)
        {
            CSceneToyBird* first = members[0];
            if (first->m_FlockMaster == this && first != this)
                first->LeaveFlock();
            // A member that named another master (a file may say so) is
            // only taken out.
            if (members.GetCount() > 0 && members[0] == first)
                RemoveMember(first, true);
        }
        // The step command and sphere watch are dropped before the parameters are freed, so no
        // step or callback reaches freed parameters.
        if (m_FlockParams->StepCmd)
            m_Mechs.RemoveCmd(m_FlockParams->StepCmd);
        if (m_FlockParams->SphereLocation)
            m_FlockParams->SphereLocation->DependantRemoveIfPresent(this);
        delete m_FlockParams;
        m_FlockParams = nullptr;
    }
    // For a master this clears the self-link, which had no registration to drop.
    SetFlockMaster(nullptr);
}

void CSceneToyBird::FindFlockNeighbours(CSceneToyBird* bird, CFastBuffer<CSceneToyBird*>& list)
{
    // The list is cleared first because FlockStep reuses one buffer for every member.
    list.SetCount(0);
    const SBirdFlockParams& p = *m_FlockParams;
    CSceneSector* sector = bird->GetSector();
    // All locations are taken relative to the bird's own sector.
    const GmIso4* at = bird->GetLocation(sector);
    if (at)
    {
        const GmVec3 position = at->m_Trans;
        // The velocity of the bird's own axes, as the item reports it, faces
        // the world offsets of the test.
        GmVec3 v = BirdLinearVelocity(bird);
        v.Normalize();
        for (CSceneToyBird* other : p.Members)
        {
            if (other == bird)
                continue;
            const GmIso4* o = other->GetLocation(sector);
            // The offset runs from the other bird to this one and is tested against Range and
            // CosViewAngle along the bird's normalised velocity.
            if (o && FlockSees(position - o->m_Trans, p.Range, p.CosViewAngle, v))
                list.Add(other);
        }
    }
    bool hasMaster = false;
    for (CSceneToyBird* listed : list)
        hasMaster = hasMaster || listed == this;
    // The master always ends up in the list. For the master's own turn, this lists the master
    // itself, at a zero offset.
    if (!hasMaster)
        list.Add(this);
}

void CSceneToyBird::FlockStep()
{
    if (!m_FlockParams)
        return;
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a command core, now is 0, so only birds whose next update time is 0 (as after a
    // load) are steered.
    const u32 now = core ? *core->GetClock().GetStepTime() : 0;
    CFastBuffer<CSceneToyBird*> list;
    for (u32 i = 0; i < m_FlockParams->Members.GetCount(); ++i)
    {
        CSceneToyBird* bird = m_FlockParams->Members[i];
        // Birds that are not yet due are skipped this step.
        if (now < bird->m_NextUpdateTime)
            continue;
        FindFlockNeighbours(bird, list);
        SteerFlockBird(bird, now, list);
    }
}

void CSceneToyBird::SteerFlockBird(CSceneToyBird* bird, u32 now, const CFastBuffer<CSceneToyBird*>& list)
{
    if (!m_FlockParams)
        return;
    const SBirdFlockParams& p = *m_FlockParams;
    // The next update is scheduled before any early return, so a skipped bird still waits a full
    // period.
    bird->m_NextUpdateTime = now + FlockWait(p.UpdateFrequency, p.Variance);
    if (list.GetCount() == 0)
        return;
    CSceneSector* sector = bird->GetSector();
    const GmIso4* at = bird->GetLocation(sector);
    if (!at)
        return;
    const GmMat3 r = at->m_Rot;
    const GmVec3 position = at->m_Trans;
    CHmsItem* item = bird->GetItem();
    const GmVec3 v0 = BirdLinearVelocity(bird);

    GmVec3 a{0.f, 0.f, 0.f};
    GmVec3 g{0.f, 0.f, 0.f};
    GmVec3 m{0.f, 0.f, 0.f};
    for (CSceneToyBird* n : list)
    {
        const GmIso4* nat = n->GetLocation(sector);
        if (!nat)
            continue;
        // Neighbour offsets are turned into the bird's own axes.
        const GmVec3 l = FlockToOwn(r, nat->m_Trans - position);
        // The small addition keeps the distance non-zero, for instance for the master in its own
        // list.
        const f32 e = l.GetLength() + 0.0001f;
        // Avoidance is negated, pushing away from neighbours, while grouping pulls toward them.
        a += l * -FlockWeight(e, p.vAvoidance, p.kAvoidance);
        g += l * FlockWeight(e, p.vGrouping, p.kGrouping);
        // The neighbour's velocity, in its own axes, is turned to world by its rotation and then
        // into this bird's axes.
        const GmVec3 vn = FlockToOwn(r, FlockToWorld(nat->m_Rot, BirdLinearVelocity(n)));
        m += vn * FlockWeight(e, p.vMatching, p.kMatching);
    }
    GmVec3 s{0.f, 0.f, 0.f};
    if (p.SphereLocation)
    {
        if (const GmIso4* sphere = p.SphereLocation->GetLocation(sector))
        {
            const GmVec3 l = FlockToOwn(r, sphere->m_Trans - position);
            // The sphere only repels, weighted by its distance.
            s = l * -FlockWeight(l.GetLength() + 0.0001f, p.vSphereAvoidance, p.kSphereAvoidance);
        }
    }

    const GmVec3 f = a + g + m + s;
    // The tiny epsilon keeps the divisions finite when the forces cancel out.
    const f32 n = f.GetLength() + 0.00001f;
    const f32 ca = f.y / n;
    f32 cb = 1.f - f.z / n;
    // ca is the force's vertical share, and cb is one minus its forward share, signed by its
    // sideways direction. A force straight ahead, (0, 0, 1), gives ca = 0 and cb = 0, so no turn.
    // A force along +x gives cb = 1.
    if (f.x < 0.f)
        cb = -cb;
    // Taken from two entries of the bird's rotation; for the identity rotation, entry 4 is 1, so
    // cc is 0.
    f32 cc = 1.f - r.m[4];
    if (r.m[3] < 0.f)
        cc = -cc;
    // Each target spin is clamped to plus or minus 4. For a force along +x with cc = 0, that gives
    // (0, 2, -4), the last value clamped from -6.
    const GmVec3 targetW{FlockClamp(-6.f * ca, -4.f, 4.f), FlockClamp(2.f * cb, -4.f, 4.f),
                         FlockClamp(-6.f * cb - 10.f * cc, -4.f, 4.f)};
    GmVec3 w0{0.f, 0.f, 0.f};
    item->GetAngularVelocity(w0);
    // Volatility blends old and target spin: 0 keeps the current spin, 1 takes the target. For
    // example, 0.25 gives 0.75 × w0 + 0.25 × target.
    item->SetAngularVelocity(w0 * (1.f - p.Volatility) + targetW * p.Volatility);

    // With MaxSpeed 10, the sideways speed stays within ±0.2, the vertical speed within -2.5 to 1,
    // and the forward speed within MinSpeed to 10.
    const GmVec3 targetV{FlockClamp(f.x, -0.02f * p.MaxSpeed, 0.02f * p.MaxSpeed),
                         FlockClamp(f.y, -0.25f * p.MaxSpeed, 0.1f * p.MaxSpeed),
                         FlockClamp(f.z, p.MinSpeed, p.MaxSpeed)};
    item->SetLinearVelocity(v0 * (1.f - p.Volatility) + targetV * p.Volatility);
    // The animation frame advances once per steering.
    bird->NextFrame();
}

void CSceneToyBird::NextFrame()
{
    CPlugTree* tree = GetTree();
    const u32 n = tree ? tree->GetChildCount() : 0;
    // With fewer than two children there is nothing to cycle.
    if (n < 2)
        return;
    m_FrameIndex += 1;
    // With 3 children the index runs 0, 1, 2, 0, and so on.
    if (m_FrameIndex >= n)
        m_FrameIndex = 0;
    // Exactly one child, the current frame, is shown.
    for (u32 i = 0; i < n; ++i)
        if (CPlugTree* child = tree->GetChild(i))
            child->SetFlag(CPlugTree::Flag_IsVisible, i == m_FrameIndex);
}

void CSceneToyBird::ArchiveFlock(CClassicArchive& ar, bool withSphere)
{
    // Masters, members and the sphere location are not counted: a master
    // names itself and lists itself among its members.
    CMwNod* master = m_FlockMaster;
    ReadOrWriteLink(ar, master);
    if (!ar.IsWriting())
    {
        // A node that is not a bird is read as no master.
        CSceneToyBird* named =
            master && master->IsKindOf(ClassId) ? static_cast<CSceneToyBird*>(master) : nullptr;
        // The old flock is left only when the file names a different master.
        if (m_FlockMaster && m_FlockMaster != named)
            LeaveFlock();
        if (named != this)
        {
            // A member, or a bird with none, only takes the link here. It is listed by its
            // master's own chunk, which reads the member list.
            SetFlockMaster(named);
            return;
        }
        // A bird that names itself becomes a master, and its parameters are made if missing.
        MakeParams();
        SetFlockMaster(this);
    }
    else if (m_FlockMaster != this || !m_FlockParams)
        return;

    SBirdFlockParams& p = *m_FlockParams;
    // File order: four reals, the u32 UpdateFrequency, then nine reals ending with Volatility and
    // MaxFlockSize.
    for (f32* value : {&p.Range, &p.CosViewAngle, &p.MinSpeed, &p.MaxSpeed})
        ar.ArchiveReal(value);
    ar.ArchiveNat32(&p.UpdateFrequency);
    for (f32* value : {&p.Variance, &p.vAvoidance, &p.kAvoidance, &p.vGrouping, &p.kGrouping, &p.vMatching,
                       &p.kMatching, &p.Volatility, &p.MaxFlockSize})
        ar.ArchiveReal(value);
    CMwNod* sphere = p.SphereLocation;
    // Only chunk ClassId + 1 carries the sphere terms and its location.
    if (withSphere)
    {
        ar.ArchiveReal(&p.vSphereAvoidance);
        ar.ArchiveReal(&p.kSphereAvoidance);
        ReadOrWriteLink(ar, sphere);
    }
    // Written as 10; the value read is not looked at.
    u32 version = 10;
    ar.ArchiveNat32(&version);
    u32 count = p.Members.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CSceneToyBird* member : p.Members)
        {
            CMwNod* nod = member;
            ReadOrWriteLink(ar, nod);
        }
        return;
    }
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Flock members");
    CFastBuffer<CSceneToyBird*> read;
    read.Reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        ReadOrWriteLink(ar, nod);
        // Nodes that are not birds are skipped, so fewer than count birds may be kept.
        if (nod && nod->IsKindOf(ClassId))
            read.Add(static_cast<CSceneToyBird*>(nod));
    }
    if (withSphere)
        SetSphereLocation(sphere && sphere->IsKindOf(CSceneLocation::ClassId)
                              ? static_cast<CSceneLocation*>(sphere)
                              : nullptr);
    // A count of 0 keeps the current members, such as the master itself.
    if (count > 0)
    {
        // The old members are taken out and unwatched before the read ones are added. AddMember
        // refuses duplicates.
        while (p.Members.GetCount() > 0)
            RemoveMember(p.Members[0], true);
        for (CSceneToyBird* member : read)
            AddMember(member);
    }
    for (CSceneToyBird* member : p.Members)
        member->m_NextUpdateTime = 0;
    AddStepCmd();
}

u32 CSceneToyBird::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        ArchiveFlock(ar, false);
        return 0;
    case ClassId + 1:
        ArchiveFlock(ar, true);
        return 0;
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}

u32 CSceneToyBird::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    SBirdFlockParams* p = GetMasterParams();
    if (id == Member_SphereLocation)
        return MwAnswerNod(path, out, p ? p->SphereLocation : nullptr);
    if (id == Member_UpdateFrequency)
        return MwAnswerValue<u32>(path, out, p ? p->UpdateFrequency : 0u);
    if (IsBirdRealParam(id))
        return MwAnswerValue<f32>(path, out, p ? *BirdRealParam(*p, id) : 0.f);
    return CSceneToy::VirtualGet(path, out);
}

u32 CSceneToyBird::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    SBirdFlockParams* p = GetMasterParams();
    if (id == Member_SphereLocation)
    {
        u32 result = MwParam_Ok;
        if (MwForwardPastNod(path, p ? p->SphereLocation : nullptr, result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of the wrong class answers NotFound here.
        if (nod && !nod->IsKindOf(CSceneLocation::ClassId))
            return MwParam_NotFound;
        // Without a master this does nothing but still answers Ok.
        SetSphereLocation(static_cast<CSceneLocation*>(nod));
        return MwParam_Ok;
    }
    if (id == Member_UpdateFrequency)
    {
        u32 ignored = 0;
        // Without a master the value goes into a local that is thrown away, and the answer is
        // still Ok.
        return MwTakeValue(path, value, p ? p->UpdateFrequency : ignored) ? MwParam_Ok : MwParam_NullOrRange;
    }
    if (IsBirdRealParam(id))
    {
        f32 ignored = 0.f;
        return MwTakeValue(path, value, p ? *BirdRealParam(*p, id) : ignored) ? MwParam_Ok
                                                                              : MwParam_NullOrRange;
    }
    return CSceneToy::VirtualSet(path, value);
}

u32 CSceneToyBird::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_SphereLocation)
        return CSceneToy::VirtualAdd(path, value);
    SBirdFlockParams* p = GetMasterParams();
    u32 result = MwParam_NotFound;
    // Add only reaches the sphere's own members; when the path is not forwarded to the sphere, the
    // answer stays NotFound.
    MwForwardPastNod(path, p ? p->SphereLocation : nullptr, result,
                     [&](CMwNod& nod) { return nod.ParamAdd(path, value); });
    return result;
}

u32 CSceneToyBird::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_SphereLocation)
        return CSceneToy::VirtualSub(path, value);
    SBirdFlockParams* p = GetMasterParams();
    u32 result = MwParam_NotFound;
    // Sub works the same way as Add, answering NotFound unless the path is forwarded to the
    // sphere.
    MwForwardPastNod(path, p ? p->SphereLocation : nullptr, result,
                     [&](CMwNod& nod) { return nod.ParamSub(path, value); });
    return result;
}
