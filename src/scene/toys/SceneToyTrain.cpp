/*
 * Runs a train of cars along the first segment of a scene path and lets it push motorbikes it
 * touches. Rebuild turns the wagon and loco solids into a tree of car instances and derives the
 * wheelbase and car offset. PlaceCars sets each car's location from a path time, filling
 * m_CarVelocities, which PushContacts then reads to push and attract bikes in contact. StepTrain
 * advances m_CurrentX each step, and InterpolateTrain blends replicated states when the train is a
 * zombie or time is stopped; OnAddedToScene registers these three calls once. The path is held by
 * pointer while bound and by its id (m_PathId) while unbound, and the archive code unbinds before
 * saving that id.
 */
#include "scene/toys/SceneToyTrain.h"

#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/ScenePath.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "system/SystemNodArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CSceneToyTrain, CSceneToy)

namespace
{
// TrainOwnSet adds VirtualSet so that writes go through VirtualSet, which clamps NbCars and
// rebuilds the cars; TrainPlain members are read and written directly in their fields.
constexpr u32 TrainPlain = MwAccess_Read | MwAccess_Write;
constexpr u32 TrainOwnSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 TrainPathAccess = MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub |
                                MwAccess_VirtualGet | MwAccess_VirtualSet | MwAccess_VirtualAdd |
                                MwAccess_VirtualSub;
// The half turn about Y is what Rebuild applies to the car offset; the full pi flips the tail loco
// so that it faces the other way.
constexpr f32 TrainHalfPi = 1.5707964f;
constexpr f32 TrainPi = 3.1415927f;

// The x of the last key, or 0 for a path with no keys; StepTrain wraps to 0 once it passes 98% of
// this value.
f32 LastKeyTime(const CFuncKeysPath& keys)
{
    const u32 n = keys.GetKeyCount();
    return n ? keys.GetXs()[n - 1] : 0.f;
}

// The first segment of the path, or null.
CFuncKeysPath* FirstSegment(CScenePath* path)
{
    // Null for a null path or for a path with no segments, so callers only need to test the
    // result.
    return path && path->GetSegmentCount() ? path->GetSegment(0) : nullptr;
}
} // namespace

struct CSceneToyTrain::SMwMembers
{
    using C = CSceneToyTrain;
    // Path has no field: every access is virtual and goes through BindPath and the path's id.
    static inline CMwMemberInfoClass Path =
        MwMemberClass(Member_Path, "Path", MW_NO_FIELD, "Path", TrainPathAccess, MwToolFlags_Default,
                      &CScenePath::s_MwClassInfo);
    static inline CMwMemberInfoClass Wagon =
        MwMemberClass(Member_Wagon, "Wagon", MW_NO_FIELD, "Wagon",
                      MwAccess_Read | MwAccess_VirtualGet | MwAccess_Write | MwAccess_VirtualSet,
                      MwToolFlags_Default, &CPlugSolid::s_MwClassInfo);
    static inline CMwMemberInfoClass Loco =
        MwMemberClass(Member_Loco, "Loco", MW_NO_FIELD, "Loco",
                      MwAccess_Read | MwAccess_VirtualGet | MwAccess_Write | MwAccess_VirtualSet,
                      MwToolFlags_Default, &CPlugSolid::s_MwClassInfo);
    // The fraction of the car's length between each end and its wheel point; Rebuild derives the
    // wheelbase from it.
    static inline CMwMemberInfoRealRange WheelPlacement =
        MwMemberRealRange(Member_WheelPlacement, "WheelPlacement", MW_FIELD(C, m_WheelPlacement),
                          "Wheel placement", TrainOwnSet, MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfo DistanceBetweenCars =
        MwMemberValue(EMwType_Real, Member_DistanceBetweenCars, "DistanceBetweenCars",
                      MW_FIELD(C, m_DistanceBetweenCars), "Distance between cars", TrainOwnSet);
    static inline CMwMemberInfo DistanceLocoWagon =
        MwMemberValue(EMwType_Real, Member_DistanceLocoWagon, "DistanceLocoWagon",
                      MW_FIELD(C, m_DistanceLocoWagon), "Distance loco - wagon", TrainOwnSet);
    static inline CMwMemberInfo NbCars = MwMemberValue(EMwType_Natural, Member_NbCars, "NbCars",
                                                       MW_FIELD(C, m_NbCars), "Nb Cars", TrainOwnSet);
    static inline CMwMemberInfo UseLocoAsTail =
        MwMemberValue(EMwType_Bool, Member_UseLocoAsTail, "UseLocoAsTail", MW_FIELD(C, m_UseLocoAsTail),
                      "Use loco as tail", TrainOwnSet);
    static inline CMwMemberInfo Speed =
        MwMemberValue(EMwType_Real, Member_Speed, "Speed", MW_FIELD(C, m_Speed), "Speed", TrainPlain);
    static inline CMwMemberInfo FrictionBack =
        MwMemberValue(EMwType_Real, Member_FrictionBack, "FrictionBack", MW_FIELD(C, m_FrictionBack),
                      "FrictionBack", TrainPlain);
    static inline CMwMemberInfo FrictionFront =
        MwMemberValue(EMwType_Real, Member_FrictionFront, "FrictionFront", MW_FIELD(C, m_FrictionFront),
                      "FrictionFront", TrainPlain);
    static inline CMwMemberInfo Attraction = MwMemberValue(
        EMwType_Real, Member_Attraction, "Attraction", MW_FIELD(C, m_Attraction), "Attraction", TrainPlain);
    static inline CMwMemberInfo CurrentX = MwMemberValue(EMwType_Real, Member_CurrentX, "CurrentX",
                                                         MW_FIELD(C, m_CurrentX), "CurrentX", TrainPlain);
    // Written only by PushContacts, with the index of the car that last touched a motorbike.
    static inline CMwMemberInfo ContactCarNumber =
        MwMemberValue(EMwType_Natural, Member_ContactCarNumber, "ContactCarNumber",
                      MW_FIELD(C, m_ContactCarNumber), "ContactCarNumber", MwAccess_Read);
    static inline CMwMemberInfoVec3 ContactCarSpeed =
        MwMemberVec3(Member_ContactCarSpeed, "ContactCarSpeed", MW_FIELD(C, m_ContactCarSpeed),
                     "ContactCarSpeed", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&Path,
                                                  &Wagon,
                                                  &Loco,
                                                  &WheelPlacement,
                                                  &DistanceBetweenCars,
                                                  &DistanceLocoWagon,
                                                  &NbCars,
                                                  &UseLocoAsTail,
                                                  &Speed,
                                                  &FrictionBack,
                                                  &FrictionFront,
                                                  &Attraction,
                                                  &CurrentX,
                                                  &ContactCarNumber,
                                                  &ContactCarSpeed};
};
MW_REGISTER_MEMBERS(CSceneToyTrain, CSceneToyTrain::SMwMembers::Table)

CSceneToyTrain::CSceneToyTrain() = default;

// Leaving the path removes this train from the path's dependants, so the path keeps no pointer to
// a destroyed train.
CSceneToyTrain::~CSceneToyTrain()
{
    LeavePath();
}

// ---------------------------------------------------------------- path

void CSceneToyTrain::LeavePath()
{
    // m_Path is cleared even when no path was held.
    if (m_Path)
        m_Path->DependantRemoveIfPresent(this);
    m_Path = nullptr;
}

void CSceneToyTrain::OnDependencyReleased(CMwNod* nod)
{
    // m_Path is cleared before the removal, so the train holds no pointer to a path that the
    // removal may delete.
    if (nod && nod == m_Path)
    {
        m_Path = nullptr;
        nod->DependantRemoveAndCollect(this); // deletes the path when nothing else holds it
        return;
    }
    CSceneToy::OnDependencyReleased(nod);
}

void CSceneToyTrain::OnDependencyDestroyed(CMwNod* nod)
{
    // The path is already being destroyed, so the pointer is only forgotten, with no removal call
    // on it.
    if (nod && nod == m_Path)
    {
        m_Path = nullptr;
        return;
    }
    CSceneToy::OnDependencyDestroyed(nod);
}

void CSceneToyTrain::BindPath(bool on)
{
    // Nothing happens when the train is already in the requested state.
    if ((m_IsPathBound != 0) == on)
        return;
    if (!on)
    {
        m_IsPathBound = 0;
        // The id is saved so that a later bind can find the same path again; SetPath never updates
        // m_PathId, so a newly set path's id only reaches it here.
        m_PathId = m_Path ? *m_Path->GetMwIdPtr() : MwId();
        LeavePath();
        return;
    }
    // The flag is set before the search, so a failed search leaves the train bound with no path
    // until the next unbinding.
    m_IsPathBound = 1;
    LeavePath();
    CSceneSector* sector = GetSector();
    CScene* scene = sector ? sector->GetScene() : nullptr;
    // Without a 3D scene or an assigned id, the train stays bound with no path.
    if (!scene || !scene->IsKindOf(CScene3d::ClassId) || m_PathId.IsUnassigned())
        return;
    const auto* scene3d = static_cast<const CScene3d*>(scene);
    // The first path whose id matches wins, and it gains this train as a dependant.
    for (u32 i = 0; i < scene3d->GetPathCount(); ++i)
    {
        CMwNod* nod = scene3d->GetPath(i);
        if (nod && nod->IsKindOf(CScenePath::ClassId) && *nod->GetMwIdPtr() == m_PathId)
        {
            m_Path = static_cast<CScenePath*>(nod);
            m_Path->DependantAdd(this);
            return;
        }
    }
}

void CSceneToyTrain::SetPath(CMwNod* nod)
{
    // Binding first makes m_Path reflect the scene before the comparison below.
    BindPath(true);
    if (nod == m_Path)
        return;
    // A node that is not a path is ignored without a message.
    if (nod && !nod->IsKindOf(CScenePath::ClassId))
        return;
    // A path without an id is refused, since an unbound train can only find its path again by that
    // id.
    if (nod && nod->GetMwIdPtr()->IsUnassigned())
    {
        LogLine.Clear();
        LogLine.AppendFormat("You cannot use a Path without an ID!\r\n");
        LogFlush();
        return;
    }
    auto* path = static_cast<CScenePath*>(nod);
    if (path)
        path->DependantAdd(this);
    LeavePath();
    m_Path = path;
}

// ---------------------------------------------------------------- models

CPlugSolid* CSceneToyTrain::AcceptedModel(CMwNod* nod) const
{
    // Null for null, for a node that is not a solid, or for the train's own solid, which would
    // make the train a car of itself.
    if (!nod || !nod->IsKindOf(CPlugSolid::ClassId) || nod == GetItem()->GetSolid())
        return nullptr;
    return static_cast<CPlugSolid*>(nod);
}

void CSceneToyTrain::SetWagon(CPlugSolid* solid)
{
    // A refused model clears the slot, and the cars are rebuilt in either case.
    m_Wagon = AcceptedModel(solid);
    Rebuild();
}

void CSceneToyTrain::SetLoco(CPlugSolid* solid)
{
    m_Loco = AcceptedModel(solid);
    Rebuild();
}

void CSceneToyTrain::Rebuild()
{
    // Without any model the old tree and car count stay as they are.
    if (!m_Wagon && !m_Loco)
        return;
    if (m_NbCars > MaxCars)
        m_NbCars = MaxCars;
    // The tree before goes; one read with the item while a file is still
    // being read is kept aside until the next rebuild or the train's end, as
    // the reading archive still counts it and the nodes it owns.
    CPlugTree* old = GetItem()->GetSolid() ? GetItem()->GetSolid()->DetachTree() : nullptr;
    // Releases the tree kept aside by the previous rebuild.
    m_TreeRead.Reset();
    if (old && m_IsReading)
        m_TreeRead = old;
    else if (old)
        CMwNodRef<CPlugTree>(old).Reset();
    auto* root = new CPlugTree; // the solid owns it
    SetTree(root);
    // The item is made dynamic for vision and collision, as the cars move every step.
    GetItem()->SetCollisionGroup(4);
    GetItem()->SetContactInterest(3);
    GetItem()->SetIsVisionStatic(false);
    GetItem()->SetIsCollisionStatic(false);
    root->SetFlag(CPlugTree::Flag_IsCollidable, true);

    CPlugSolid* model = m_Wagon ? m_Wagon.Get() : m_Loco.Get();
    GmBox box{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    if (CPlugTree* tree = model->GetTree())
    {
        tree->UpdateBBox(true);
        box = tree->GetBBox();
    }
    const GmVec3& c = box.m_Center;
    const GmVec3& h = box.m_HalfSize;
    // The length runs along the model's x axis. Example: half size x of 5 gives a length of 10; a
    // placement of 0.2 gives w = 2 and a wheelbase of 6.
    const f32 length = 2.f * h.x;
    const f32 w = length * m_WheelPlacement;
    m_Wheelbase = length - 2.f * w;
    m_CarOffset.SetIdentity();
    // x is the model's minimum x plus w, and y is the negated minimum y.
    m_CarOffset.SetTranslation(c.x - h.x + w, -(c.y - h.y), 0.f);
    GmIso4 turn;
    turn.SetIdentity();
    // The quarter turn about Y is combined into the offset that every car uses.
    turn.RotateY(TrainHalfPi);
    m_CarOffset.PreMultiply(turn);

    for (u32 i = 0; i < m_NbCars; ++i)
    {
        // With a loco, car 0 is a loco, and so is the last car when UseLocoAsTail is set; the rest
        // use the wagon, or the loco when there is no wagon. Example: 4 cars with the tail set
        // give loco, wagon, wagon, loco.
        const bool loco = m_Loco && (i == 0 || (m_UseLocoAsTail && i + 1 == m_NbCars));
        CPlugSolid* solid = loco ? m_Loco.Get() : (m_Wagon ? m_Wagon.Get() : m_Loco.Get());
        CPlugTree* source = solid->GetTree();
        // A model without a tree still takes its place in the train.
        CPlugTree* car = source ? source->Instantiate() : new CPlugTree;
        root->AddChild(car);
        car->SetUseLocation(true);
        car->SetLocation(GmIso4Identity);
    }
    // Existing velocities are kept and only new entries are zeroed, so PushContacts can index any
    // car below m_NbCars.
    const u32 before = m_CarVelocities.GetCount();
    m_CarVelocities.SetCount(m_NbCars);
    for (u32 i = before; i < m_NbCars; ++i)
        m_CarVelocities[i] = GmVec3{0.f, 0.f, 0.f};
    root->UpdateBBox(true);
}

// ---------------------------------------------------------------- motion

void CSceneToyTrain::PlaceCars(f32 x)
{
    // The first statement repeats Rebuild's guard; without a path segment or a tree, the cars keep
    // their last locations.
    if (!m_Wagon && !m_Loco)
        return;
    BindPath(true);
    CFuncKeysPath* keys = FirstSegment(m_Path);
    CPlugTree* root = GetTree();
    if (!keys || !root)
        return;
    const u32 n = root->GetChildCount();
    const GmIso4* own = GetLocation(nullptr);
    // Car locations are stored relative to the train's own location, or to the identity when it
    // has none.
    const GmIso4 frame = own ? *own : GmIso4Identity;
    f32 t = x;
    for (u32 i = 0; i < n; ++i)
    {
        GmIso4 q;
        u32 hint = 0;
        keys->GetLocation(t, q, hint);
        // The path frame's second column serves as the up vector for the look-at below.
        const GmVec3 up = q.m_Rot.GetColumn(1);
        const GmVec3 p = q.m_Trans;
        GmIso4 c = m_CarOffset;
        // The tail loco is turned half round about Y.
        if (m_UseLocoAsTail && i + 1 == n)
            c.RotateY(TrainPi);
        // A failed search leaves the time where it started.
        f32 t2 = t;
        GmVec3 p2;
        f32 found = t;
        GmIso4 h = q;
        // The time at the wheelbase's distance from t gives the second wheel point; the car looks
        // from p toward it.
        if (keys->FindTimeAtDistance(t, m_Wheelbase, true, false, found, p2))
        {
            t2 = found;
            h.SetLookAt(p, p2, up);
        }
        // The car offset is combined with the path frame.
        c.SetProduct(c, h);
        // The velocity is the car's first rotation column scaled by m_Speed, for PushContacts.
        if (i < m_CarVelocities.GetCount())
            m_CarVelocities[i] = c.m_Rot.GetColumn(0) * m_Speed;
        // The train's own frame is removed, so the location is relative to the train's tree.
        c.PreMultiplyInverse(frame);
        if (CPlugTree* car = root->GetChild(i))
            car->SetLocation(c);
        // The loco-wagon distance follows car 0 and comes before a tail loco; other gaps use the
        // distance between cars. Example: 4 cars with a tail use loco-wagon, between-cars,
        // loco-wagon.
        const f32 gap =
            (i == 0 || (m_UseLocoAsTail && i + 2 == n)) ? m_DistanceLocoWagon : m_DistanceBetweenCars;
        f32 next = t2;
        // The next car starts one gap beyond this car's second wheel time; a failed search stacks
        // it at that wheel time.
        t = keys->FindTimeAtDistance(t2, gap, true, false, next, p2) ? next : t2;
    }
    root->UpdateBBox(true);
}

void CSceneToyTrain::StepTrain()
{
    // A zombie does not step; InterpolateTrain places it instead.
    if (IsZombie())
        return;
    BindPath(true);
    CFuncKeysPath* keys = FirstSegment(m_Path);
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!keys || !core)
        return;
    // The advance is the step period times m_Speed times 0.001. Example: a period of 10 and a
    // speed of 20 move 0.2 along the path.
    const f32 dt = static_cast<f32>(core->GetClock().GetStepPeriod());
    f32 next = m_CurrentX;
    GmVec3 point;
    keys->FindTimeAtDistance(m_CurrentX, dt * m_Speed * 0.001f, false, false, next, point);
    // A non-finite result is dropped and the train stays where it was.
    if (std::isfinite(next))
        m_CurrentX = next;
    // Example: with a last key at 50, any x past 49 wraps back to 0.
    if (0.98f * LastKeyTime(*keys) < m_CurrentX)
        m_CurrentX = 0.f;
    PlaceCars(m_CurrentX);
}

void CSceneToyTrain::InterpolateTrain()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Interpolation only runs for a zombie or while time is stopped; otherwise StepTrain moves the
    // train.
    if (!core || (!IsZombie() && core->IsTimeRunning()))
        return;
    const u32 period = core->GetSchemePeriodMs(ReplicaScheme);
    // Without a period the newest state is shown.
    const f32 d =
        period ? static_cast<f32>(*core->GetClock().GetTime() % period) / static_cast<f32>(period) : 1.f;
    // d is the fraction of the replica period already elapsed. Example: a period of 100 at time
    // 1250 gives d = 0.5, halfway from m_StateFrom to m_StateTo.
    m_CurrentX = (1.f - d) * m_StateFrom + d * m_StateTo;
    PlaceCars(m_CurrentX);
}

s32 CSceneToyTrain::CarOf(const CPlugTree* node) const
{
    // Walks up from the node to the ancestor directly under the root and returns that child's
    // index; it gives -1 for a null node, the root itself, or a node outside the tree.
    const CPlugTree* root = GetTree();
    if (!root)
        return -1;
    for (; node && node != root; node = node->GetParent())
        if (node->GetParent() == root)
            return root->GetChildIndex(node);
    return -1;
}

void CSceneToyTrain::PushContacts()
{
    // Only contacts whose other item is owned by a motorbike and whose own node lies under a car
    // are handled.
    CHmsCorpus* corpus = GetItem()->GetMainCorpus();
    CPlugTree* root = GetTree();
    if (!corpus || !root)
        return;
    for (const CHmsContact& contact : corpus->GetContacts())
    {
        CHmsCorpus* other = contact.m_OtherCorpus;
        CHmsItem* otherItem = other ? other->GetItem() : nullptr;
        CMwNod* owner = otherItem ? otherItem->GetOwner() : nullptr;
        if (!owner || !owner->IsKindOf(MotorbikeClassId))
            continue;
        const s32 car = CarOf(contact.m_OwnTree);
        if (car < 0)
            continue;
        auto& bike = static_cast<CSceneToyMotorbike&>(*owner);
        const u32 i = static_cast<u32>(car);
        m_ContactCarNumber = i;
        const GmVec3 carVelocity =
            i < m_CarVelocities.GetCount() ? m_CarVelocities[i] : GmVec3{0.f, 0.f, 0.f};
        m_ContactCarSpeed = carVelocity;

        // v is the car's velocity and b the bike body's velocity, both in the bike corpus's axes;
        // b stays zero without a body.
        const GmMat3& rc = other->GetLocation().m_Rot;
        GmVec3 v;
        v.SetInverseRotated(carVelocity, rc);
        GmVec3 b{0.f, 0.f, 0.f};
        if (const CHmsDynaBody* body = other->GetBody())
            b.SetInverseRotated(body->GetLinearVelocity(), rc);
        // A velocity near zero is not normalized, so it gives a near-zero push.
        GmVec3 u = v;
        if (v.Dot(v) > 1e-10f)
            u.Normalize();

        CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
        const u32 periodMs = core ? core->GetSchemePeriodMs(ContactScheme) : 0;
        if (periodMs != 0) // a period of 0 gives no push
        {
            const f32 dt = static_cast<f32>(periodMs) * 0.001f;
            const CPlugSolid* solid = otherItem->GetSolid();
            const f32 m = solid ? solid->GetMassProperties().m_Mass : 0.f;
            // The push along the car's direction is the relative speed along u times mass times
            // m_FrictionBack over dt; a solid without mass properties gives zero.
            GmVec3 f = u * ((v - b).Dot(u) * m * m_FrictionBack / dt);
            // While the bike's brake is below BrakeThreshold, a constant push of mass times
            // m_FrictionFront over dt is added.
            if (bike.m_InputBrake < BrakeThreshold)
                f += u * (m * m_FrictionFront / dt);
            otherItem->AddForce(f);
        }

        // The contact point is taken into the car's axes when the car uses a location.
        const CPlugTree* node = root->GetChild(i);
        GmVec3 p = contact.m_Point;
        const bool located = node && node->UsesLocation();
        if (located)
        {
            GmVec3 local;
            local.SetInverseRotated(p - node->GetLocation().m_Trans, node->GetLocation().m_Rot);
            p = local;
        }
        // The attraction pulls the point toward the car's x axis, ten times harder along z than
        // along y.
        GmVec3 a{0.f, -m_Attraction * p.y, -10.f * m_Attraction * p.z};
        if (located)
        {
            GmVec3 turned;
            turned.SetRotated(a, node->GetLocation().m_Rot);
            a = turned;
        }
        // The attraction is turned back through the car and train rotations, then into the bike's
        // axes like the push.
        if (const GmIso4* own = GetLocation(nullptr))
        {
            GmVec3 turned;
            turned.SetRotated(a, own->m_Rot);
            a = turned;
        }
        GmVec3 back;
        back.SetInverseRotated(a, rc);
        otherItem->AddForce(back);
        // Only the first handled contact per call applies forces.
        return;
    }
}

// ---------------------------------------------------------------- scene

void CSceneToyTrain::OnAddedToScene()
{
    // The flag keeps a repeated addition to the scene from registering the calls twice.
    if (!m_HasCommands)
    {
        m_HasCommands = true;
        m_Mechs.AddFastCall(this, &CSceneToyTrain::StepTrain, StepScheme);
        m_Mechs.AddFastCall(this, &CSceneToyTrain::PushContacts, ContactScheme);
        m_Mechs.AddFastCall(this, &CSceneToyTrain::InterpolateTrain, EMwScheme_Update);
    }
    CSceneToy::OnAddedToScene();
}

void CSceneToyTrain::ReadState(CClassicBuffer& stream, u32 slot, u32)
{
    f32 value = 0.f;
    // Four bytes, the same as WriteTrainState writes.
    stream.Read(&value, 4);
    // A non-finite value is dropped and the state stays unchanged.
    if (!std::isfinite(value))
        return;
    (slot != 0 ? m_StateFrom : m_StateTo) = value;
}

void CSceneToyTrain::ReadStateNow(CClassicBuffer& stream)
{
    // Slot 0 writes m_StateTo, the newest state.
    ReadState(stream, 0, 0);
}

void CSceneToyTrain::WriteTrainState(CClassicBuffer& stream)
{
    stream.Write(&m_CurrentX, 4);
}

// ---------------------------------------------------------------- members

u32 CSceneToyTrain::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Path:
        // Outside a sector the path is reported as null without binding.
        if (!GetSector())
            return MwAnswerNod(path, out, nullptr);
        BindPath(true);
        return MwAnswerNod(path, out, m_Path);
    case Member_Wagon:
        return MwAnswerNod(path, out, m_Wagon.Get());
    case Member_Loco:
        return MwAnswerNod(path, out, m_Loco.Get());
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToyTrain::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_Path:
        // The Path step is consumed; when the path continues past it, Ok is returned with nothing
        // changed.
        path->Pop(nullptr);
        if (!path->HasCurrent()) // a path that goes on changes nothing
            SetPath(static_cast<CMwNod*>(const_cast<void*>(value)));
        return MwParam_Ok;
    case Member_Wagon:
    case Member_Loco:
    {
        CMwNodRef<CPlugSolid>& slot = id == Member_Wagon ? m_Wagon : m_Loco;
        u32 result = MwParam_Ok;
        // When the member path goes past the model, the set is forwarded to the held node.
        if (MwForwardPastNod(path, slot.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A non-null value that AcceptedModel refuses leaves the slot unchanged.
        if (nod && !AcceptedModel(nod))
            return MwParam_NotFound;
        slot = static_cast<CPlugSolid*>(nod);
        Rebuild();
        return MwParam_Ok;
    }
    case Member_WheelPlacement:
    case Member_DistanceBetweenCars:
    case Member_DistanceLocoWagon:
    {
        f32 v = 0.f;
        // Each change is stored as given and the cars are rebuilt.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        (id == Member_WheelPlacement        ? m_WheelPlacement
         : id == Member_DistanceBetweenCars ? m_DistanceBetweenCars
                                            : m_DistanceLocoWagon) = v;
        Rebuild();
        return MwParam_Ok;
    }
    case Member_NbCars:
    case Member_UseLocoAsTail:
    {
        u32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // NbCars is clamped to MaxCars; any nonzero value sets UseLocoAsTail.
        if (id == Member_NbCars)
            m_NbCars = v < MaxCars ? v : MaxCars;
        else
            m_UseLocoAsTail = v;
        Rebuild();
        return MwParam_Ok;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

u32 CSceneToyTrain::VirtualAdd(CMwMemberPath* path, const void* value)
{
    // Adding to or subtracting from Path only consumes the step and changes nothing.
    if (MwCurrentMemberId(path) != Member_Path)
        return CSceneToy::VirtualAdd(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CSceneToyTrain::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Path)
        return CSceneToy::VirtualSub(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

// ---------------------------------------------------------------- archive

void CSceneToyTrain::ArchiveModels(CClassicArchive& ar)
{
    CMwNod* wagon = m_Wagon.Get();
    CMwNod* loco = m_Loco.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, wagon, CPlugSolid::ClassId);
    CSystemNodArchive::ArchiveNodRefOfClass(ar, loco, CPlugSolid::ClassId);
    // Read models pass through AcceptedModel, so a non-solid or the train's own solid reads as
    // null.
    if (!ar.IsWriting())
    {
        m_Wagon = AcceptedModel(wagon);
        m_Loco = AcceptedModel(loco);
    }
}

u32 CSceneToyTrain::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // These chunks carry no data.
    case Chunk_Empty0:
    case Chunk_Empty1:
        return 0;
    // Old2 has one friction and neither DistanceLocoWagon nor UseLocoAsTail; Old3 adds
    // FrictionBack, and Current adds the other two.
    case Chunk_Old2:
    case Chunk_Old3:
    case Chunk_Current:
        break;
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
    ArchiveModels(ar);
    ar.ArchiveReal(&m_WheelPlacement);
    ar.ArchiveReal(&m_DistanceBetweenCars);
    if (chunkId == Chunk_Current)
        ar.ArchiveReal(&m_DistanceLocoWagon);
    ar.ArchiveNat32(&m_NbCars);
    // Old2's single friction value is copied to the back friction.
    if (chunkId == Chunk_Old2)
    {
        ar.ArchiveReal(&m_FrictionFront);
        m_FrictionBack = m_FrictionFront;
    }
    else
    {
        ar.ArchiveReal(&m_FrictionFront);
        ar.ArchiveReal(&m_FrictionBack);
    }
    ar.ArchiveReal(&m_Attraction);
    if (chunkId == Chunk_Current)
        ar.ArchiveBool(&m_UseLocoAsTail);
    // Old3 has no loco-wagon distance, so it takes the distance between cars.
    if (chunkId == Chunk_Old3)
        m_DistanceLocoWagon = m_DistanceBetweenCars;
    // m_IsReading makes Rebuild keep the replaced tree aside while the file is read.
    if (!ar.IsWriting())
    {
        if (m_NbCars > MaxCars)
            m_NbCars = MaxCars;
        m_IsReading = true;
        Rebuild();
        m_IsReading = false;
    }
    return 0;
}

u32 CSceneToyTrain::ArchiveLinks(CClassicArchive& ar)
{
    u32 version = LinksVersion;
    ar.ArchiveNat32(&version);
    // A newer links version throws rather than misreading the block.
    if (!ar.IsWriting() && version > LinksVersion)
    {
        CFastString text;
        text.Format("SceneToyTrain: links block of version %u", version);
        throw CClassicBufferException(0, text);
    }
    // Unbinding puts the current path's id into m_PathId before it is archived.
    BindPath(false);
    m_PathId.Archive(ar);
    // Version 1 carries one more value after an assigned id, which is read and dropped; nothing
    // else follows.
    if (version == 1)
    {
        if (!m_PathId.IsUnassigned())
        {
            u32 dropped = 0;
            ar.ArchiveNat32(&dropped);
        }
        return 0;
    }
    if (version >= 2)
        ar.ArchiveReal(&m_Speed);
    // Versions 4 and 5 have one friction value, copied to the back friction.
    if (version == 4 || version == 5)
    {
        ar.ArchiveReal(&m_FrictionFront);
        m_FrictionBack = m_FrictionFront;
    }
    if (version == 5)
        ar.ArchiveReal(&m_Attraction);
    // From version 3 the base class's links follow.
    if (version >= 3)
        return CSceneMobil::ArchiveLinks(ar);
    return 0;
}
