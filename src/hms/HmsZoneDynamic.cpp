/*
 * Runs rigid-body physics for a zone and feeds the results back to its corpuses. Each added corpus
 * is registered with the zone's collision record and sorted into up to two lists: the interest
 * list (its item wants contacts), and either the replay list (zombie items) or the dynamic list
 * (corpuses with a body). The physics command gives every step forces, sub-stepped integration and
 * collision; each collision's raw contacts are dispatched into per-corpus contact records, item
 * callbacks, separation corrections and impulses. The blend command sets each dynamic or replay
 * corpus's placement from a blend of its states between steps.
 */
#include "hms/HmsZoneDynamic.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsFieldCorpus.h"
#include "hms/HmsForceField.h"
#include "hms/HmsItem.h"
#include "hms/HmsTreeAttachment.h"
#include "light/GxLightAccess.h"
#include "plug/solid/GmMassProperties.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CHmsZoneDynamic, CHmsZone)

namespace
{
// Plain members are read and written through their fields; the computed ones have no field
// (MW_NO_FIELD) and are answered by VirtualGet and VirtualSet below.
constexpr u32 ZoneDynamicReadWrite = MwAccess_Read | MwAccess_Write;
constexpr u32 ZoneDynamicComputed =
    MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Names of the state-type values; VirtualSet caps the stored dyna value at Blend_BeforeCollision
// and the replay value at Blend_Constant.
constexpr const char* s_DynaStateNames[] = {"BlendTime", "BlendConstant", "BeforeCollision"};
constexpr const char* s_ReplayStateNames[] = {"BlendTime", "BlendConstant"};
// A wanted velocity change at or below this size gives no impulse.
constexpr f32 ImpulseEpsilon = 0.00001f;

// Removes the first match by moving the last element into its slot, so order is not kept: removing
// A from [A, B, C] leaves [C, B]. Nothing happens when the corpus is absent.
void RemoveFromList(CFastBuffer<CHmsCorpus*>& list, const CHmsCorpus* corpus)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        if (list[i] != corpus)
            continue;
        list[i] = list[list.GetCount() - 1];
        list.RemoveLast();
        return;
    }
}

// Where contact records are expressed: the body's newer state, else the
// corpus's placement.
const GmIso4& FrameOf(const CHmsCorpus* corpus)
{
    return CHmsCollisionZone::GetPlacement(corpus);
}

// ToWorld turns a vector from the frame's axes into zone axes and ToLocal does the reverse; both
// rotate only, so callers subtract or add the translation themselves.
GmVec3 ToWorld(const GmVec3& v, const GmIso4& frame)
{
    GmVec3 out;
    out.SetInverseRotated(v, frame);
    return out;
}

GmVec3 ToLocal(const GmVec3& v, const GmIso4& frame)
{
    GmVec3 out;
    out.SetRotated(v, frame);
    return out;
}

// The body's mass first, then the item's solid, then the default mass properties when there is
// neither.
f32 MassOf(const CHmsCorpus* corpus)
{
    if (const CHmsDynaBody* body = corpus->GetBody())
        return body->GetMassProperties().m_Mass;
    const CHmsItem* item = corpus->GetItem();
    const CPlugSolid* solid = item ? item->GetSolid() : nullptr;
    return solid ? solid->GetMassProperties().m_Mass : CHmsDynaBody::GetDefaultMassProperties().m_Mass;
}

// A mass that can weigh in a split: positive and finite, else 0.
f32 SplitMass(f32 mass)
{
    // For example NaN, infinity, 0 or -1 all give 0.
    return std::isfinite(mass) && mass > 0.0f ? mass : 0.0f;
}

u32 DynamicTypeOf(const CHmsCorpus* corpus)
{
    // A corpus without an item ranks as EHmsDynamicType_None; ResolveContact compares these ranks
    // to pick which side moves.
    return corpus->GetItem() ? corpus->GetItem()->GetDynamicType() : EHmsDynamicType_None;
}

// The impulse that turns the body's point velocity v at P into -e times its
// normal part, its tangential part held back by friction mu, as if the
// other side were fixed.
void ApplyContactImpulse(CHmsDynaBody& body, const GmVec3& v, const GmVec3& n, const GmVec3& point, f32 e,
                         f32 mu)
{
    // Bodies that cannot move get nothing.
    if (!body.IsMovable())
        return;
    // Splits v into its normal part vn and tangential part vt, then shrinks vt to at most mu times
    // |vn|. Example: v (3, -4, 0), n (0, 1, 0), mu 0.5 gives vn (0, -4, 0), vt (3, 0, 0) cut to
    // (2, 0, 0), so D is (-2, 4, 0) with size about 4.47.
    const GmVec3 vn = n * v.Dot(n);
    GmVec3 vt = v - vn;
    const f32 limit = mu * vn.GetLength();
    const f32 tangential = vt.GetLength();
    if (tangential > limit)
        vt = tangential > 0.0f ? vt * (limit / tangential) : GmVec3{0.0f, 0.0f, 0.0f};
    const GmVec3 D = -(vt + vn);
    const f32 size = D.GetLength();
    if (!(size > ImpulseEpsilon))
        return;
    const GmVec3 d = D * (1.0f / size);
    // The effective inverse mass along d: 1/m, plus the rotational term d·((I⁻¹(r×d))×r) for a
    // full body. A zero mass makes it infinite, so the check below applies no impulse.
    f32 denominator = 1.0f / body.GetMassProperties().m_Mass;
    if (body.GetMode() == CHmsDynaBody::Mode_FullBody)
    {
        const CHmsDynaState& state = body.GetNewerState();
        const GmVec3 r = point - body.GetWorldCentreOfMass(state);
        GmVec3 turned;
        turned.SetInverseRotated(r.Cross(d), state.m_WorldInverseInertia);
        denominator += d.Dot(turned.Cross(r));
    }
    if (!(denominator > 0.0f) || !std::isfinite(denominator))
        return;
    // Size (1+e)·|D|/denominator along d, applied at the contact point.
    body.ApplyImpulseAt(d * ((1.0f + e) * size / denominator), point);
}

// The contact-record fields of one side of a contact, then the record.
CHmsContact* AppendRecord(CHmsCorpus* own, CPlugTree* ownTree, CHmsCorpus* other, u16 otherSurfaceId,
                          const GmContact& contact)
{
    // The record names the other corpus and the other side's surface id. Normal and point are
    // stored in the own corpus's frame, the point relative to the frame origin; minimal interest
    // leaves both at their defaults.
    CHmsContact record;
    record.m_OwnTree = ownTree;
    record.m_OtherCorpus = other;
    record.m_OtherSurfaceId = otherSurfaceId;
    if (own->GetItem()->GetContactInterest() != EHmsContactInterest_Minimal)
    {
        const GmIso4& frame = FrameOf(own);
        record.m_Normal = ToLocal(contact.m_Normal, frame);
        record.m_Point = ToLocal(contact.m_Point - frame.m_Trans, frame);
    }
    // The returned pointer lies inside the own corpus's contact list, so a later Add to that list
    // can move it.
    return &own->GetContacts().Add(record);
}

// False for a null corpus, a corpus without an item, or an item whose interest is None.
bool IsInterested(const CHmsCorpus* corpus)
{
    return corpus && corpus->GetItem() && corpus->GetItem()->GetContactInterest() != EHmsContactInterest_None;
}

// Calls the item's contact callback with the record, when it has one.
bool CallContactCallback(CHmsCorpus* corpus, CHmsContact* record)
{
    // A null record means that side was not interested or not notified, so no callback is made.
    CHmsItem* item = corpus->GetItem();
    if (!record || !item || !item->m_ContactCallback)
        return false;
    item->m_ContactCallback(item->GetCallbackContext(), record);
    return true;
}
} // namespace

// The reflected members: range members clamp tool edits to the given bounds, and the two corpus
// lists are exposed read-only.
struct CHmsZoneDynamic::SMwMembers
{
    using C = CHmsZoneDynamic;
    static inline CMwMemberInfo IsPhysics = MwMemberValue(EMwType_Bool, Member_IsPhysics, "IsPhysics",
                                                          MW_NO_FIELD, "IsPhysics", ZoneDynamicComputed);
    static inline CMwMemberInfoEnum DynaStateType =
        MwMemberEnum(Member_DynaStateType, "DynaStateType", MW_NO_FIELD, "DynaState", ZoneDynamicComputed,
                     MwToolFlags_Default, "EDynaStateType", s_DynaStateNames);
    static inline CMwMemberInfoRealRange DynaBlendVal =
        MwMemberRealRange(Member_DynaBlendVal, "DynaBlendVal", MW_NO_FIELD, "DynaBlendVal",
                          ZoneDynamicComputed, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoEnum ReplayStateType =
        MwMemberEnum(Member_ReplayStateType, "ReplayStateType", MW_NO_FIELD, "ReplayState",
                     ZoneDynamicComputed, MwToolFlags_Default, "EReplayStateType", s_ReplayStateNames);
    static inline CMwMemberInfoRealRange ReplayBlendVal =
        MwMemberRealRange(Member_ReplayBlendVal, "ReplayBlendVal", MW_NO_FIELD, "ReplayBlendVal",
                          ZoneDynamicComputed, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange LinearFluidFrictionCoef = MwMemberRealRange(
        Member_LinearFluidFrictionCoef, "LinearFluidFrictionCoef", MW_FIELD(C, m_LinearFluidFrictionCoef),
        "Linear Fluid friction Coef", ZoneDynamicReadWrite, MwToolFlags_Default, 0.0f, 5.0f);
    static inline CMwMemberInfoRealRange AngularFluidFrictionCoef = MwMemberRealRange(
        Member_AngularFluidFrictionCoef, "AngularFluidFrictionCoef", MW_FIELD(C, m_AngularFluidFrictionCoef),
        "Angular Fluid friction Coef", ZoneDynamicReadWrite, MwToolFlags_Default, 0.0f, 5.0f);
    static inline CMwMemberInfoContainer DynamicCorpuss =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_DynamicCorpuss,
                          "DynamicCorpuss", MW_FIELD(C, m_DynamicCorpuss), "Dynamic corpuss", MwAccess_Read,
                          MwToolFlags_Default, MwAccess_Read, "DynamicCorpus", &CHmsCorpus::s_MwClassInfo);
    static inline CMwMemberInfoContainer ForceFieldCorpuss =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_ForceFieldCorpuss,
                          "ForceFieldCorpuss", MW_FIELD(C, m_FieldCorpuses), "Field Corpuss", MwAccess_Read,
                          MwToolFlags_Default, MwAccess_Read, "FieldCorpus", &CHmsZoneElem::s_MwClassInfo);
    static inline CMwMemberInfoRealRange RefluxRatio =
        MwMemberRealRange(Member_RefluxRatio, "RefluxRatio", MW_FIELD(C, m_RefluxRatio), "Reflux",
                          ZoneDynamicReadWrite, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange DpThreshold =
        MwMemberRealRange(Member_DpThreshold, "DpThreshold", MW_FIELD(C, m_DpThreshold), "DpThreshold",
                          ZoneDynamicReadWrite, MwToolFlags_Default, 0.0f, 0.01f);
    static inline CMwMemberInfoRealRange Memory =
        MwMemberRealRange(Member_Memory, "Memory", MW_FIELD(C, m_Memory), "Memory", ZoneDynamicReadWrite,
                          MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange EpsilonMax =
        MwMemberRealRange(Member_EpsilonMax, "EpsilonMax", MW_FIELD(C, m_EpsilonMax), "EpsMax",
                          ZoneDynamicReadWrite, MwToolFlags_Default, 0.9f, 1.0f);
    static inline CMwMemberInfoRealRange EpsilonMin =
        MwMemberRealRange(Member_EpsilonMin, "EpsilonMin", MW_FIELD(C, m_EpsilonMin), "EpsMin",
                          ZoneDynamicReadWrite, MwToolFlags_Default, 0.0f, 0.1f);
    static inline CMwMemberInfo EpsilonRepl = MwMemberValue(EMwType_Real, Member_EpsilonRepl, "EpsilonRepl",
                                                            MW_NO_FIELD, "EpsilonRepl", ZoneDynamicComputed);
    static inline CMwMemberInfo DesactivationSpeed =
        MwMemberValue(EMwType_Real, Member_DesactivationSpeed, "DesactivationSpeed", MW_NO_FIELD,
                      "DesactivationSpeed", ZoneDynamicComputed);
    static inline CMwMemberInfo* const Table[] = {&IsPhysics,
                                                  &DynaStateType,
                                                  &DynaBlendVal,
                                                  &ReplayStateType,
                                                  &ReplayBlendVal,
                                                  &LinearFluidFrictionCoef,
                                                  &AngularFluidFrictionCoef,
                                                  &DynamicCorpuss,
                                                  &ForceFieldCorpuss,
                                                  &RefluxRatio,
                                                  &DpThreshold,
                                                  &Memory,
                                                  &EpsilonMax,
                                                  &EpsilonMin,
                                                  &EpsilonRepl,
                                                  &DesactivationSpeed};
};
MW_REGISTER_MEMBERS(CHmsZoneDynamic, CHmsZoneDynamic::SMwMembers::Table)

CHmsZoneDynamic::CHmsZoneDynamic()
    : m_PhysicsCmd(new CMwCmdFastCall(this, &CHmsZoneDynamic::PhysicsStep)),
      m_BlendCmd(new CMwCmdFastCall(this, &CHmsZoneDynamic::InterpolateBodies))
{
    // The physics command runs on the dynamics scheme and the blend command on the blend scheme.
    // The blend command is installed unconditionally, while physics goes through SetPhysics so
    // that IsPhysics reflects it.
    m_PhysicsCmd->SetScheme(EMwScheme_ZoneDynamics);
    m_BlendCmd->SetScheme(EMwScheme_ZoneBlend);
    m_BlendCmd->Install();
    SetPhysics(true);
    // Every corpus and physics call below uses m_Collision, so it must be set before any corpus is
    // added.
    m_Collision = CHmsCollisionManager::Acquire()->RegisterZone(this);
    // The base CastSegment calls this hook; it reports no hit without a collision record, and the
    // hit parameter t is discarded.
    m_CastSegment = [this](u32 group, const GmVec3& start, const GmVec3& segment)
    {
        f32 t = 0.0f;
        return m_Collision && m_Collision->CastSegment(group, start, segment, t);
    };
}

CHmsZoneDynamic::~CHmsZoneDynamic()
{
    // The hook captures this, so it is dropped before anything else is torn down; then both
    // commands are uninstalled and released, and the zone is unregistered before m_Collision is
    // cleared.
    m_CastSegment = nullptr;
    if (m_PhysicsCmd->IsInstalled())
        m_PhysicsCmd->Uninstall();
    if (m_BlendCmd->IsInstalled())
        m_BlendCmd->Uninstall();
    m_PhysicsCmd.Reset();
    m_BlendCmd.Reset();
    if (CHmsCollisionManager* manager = CHmsCollisionManager::GetShared())
        manager->UnregisterZone(this);
    m_Collision = nullptr;
    CHmsCollisionManager::ReleaseShared();
}

// ---------------------------------------------------------------- members

u32 CHmsZoneDynamic::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Computed members are answered from the s_ settings, except EpsilonRepl, which is read from
    // CHmsDynaBody; all other ids go to CHmsZone.
    switch (MwCurrentMemberId(path))
    {
    case Member_IsPhysics:
        return MwAnswerValue<u32>(path, out, IsPhysics() ? 1u : 0u);
    case Member_DynaStateType:
        return MwAnswerValue<u32>(path, out, s_DynaStateType);
    case Member_DynaBlendVal:
        return MwAnswerValue<f32>(path, out, s_DynaBlendVal);
    case Member_ReplayStateType:
        return MwAnswerValue<u32>(path, out, s_ReplayStateType);
    case Member_ReplayBlendVal:
        return MwAnswerValue<f32>(path, out, s_ReplayBlendVal);
    case Member_EpsilonRepl:
        return MwAnswerValue<f32>(path, out, CHmsDynaBody::GetEpsilonRepl());
    case Member_DesactivationSpeed:
        return MwAnswerValue<f32>(path, out, s_DesactivationSpeed);
    default:
        return CHmsZone::VirtualGet(path, out);
    }
}

u32 CHmsZoneDynamic::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    switch (memberId)
    {
    case Member_IsPhysics:
    case Member_DynaStateType:
    case Member_ReplayStateType:
    {
        // A value that cannot be taken returns MwParam_NullOrRange. State types above the last
        // value are clamped rather than refused: setting DynaStateType to 7 stores
        // Blend_BeforeCollision.
        u32 word = 0;
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        if (memberId == Member_IsPhysics)
            SetPhysics(word != 0);
        else if (memberId == Member_DynaStateType)
            s_DynaStateType = std::min<u32>(word, Blend_BeforeCollision);
        else
            s_ReplayStateType = std::min<u32>(word, Blend_Constant);
        return MwParam_Ok;
    }
    case Member_DynaBlendVal:
    case Member_ReplayBlendVal:
    case Member_EpsilonRepl:
    case Member_DesactivationSpeed:
    {
        // Real values are stored as given; this setter applies no range of its own.
        f32 real = 0.0f;
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        if (memberId == Member_DynaBlendVal)
            s_DynaBlendVal = real;
        else if (memberId == Member_ReplayBlendVal)
            s_ReplayBlendVal = real;
        else if (memberId == Member_EpsilonRepl)
            CHmsDynaBody::SetEpsilonRepl(real);
        else
            s_DesactivationSpeed = real;
        return MwParam_Ok;
    }
    default:
        return CHmsZone::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- corpuses

void CHmsZoneDynamic::AddCorpus(CHmsCorpus* corpus)
{
    // A null corpus is ignored. The corpus goes into the collision record first, then into at most
    // one of the replay and dynamic lists, and finally into its bucket through the base call.
    if (!corpus)
        return;
    m_Collision->AddCorpus(corpus);
    const CHmsItem* item = corpus->GetItem();
    if (IsInterested(corpus))
        m_InterestCorpuss.Add(corpus);
    if (item && item->GetIsZombie())
        m_ReplayCorpuss.Add(corpus);
    else if (corpus->GetBody())
        m_DynamicCorpuss.Add(corpus);
    CHmsZone::AddCorpus(corpus);
}

// Both lists are emptied of the corpus before it is re-filed by the item's current flag, so a
// repeated call adds no duplicate.
void CHmsZoneDynamic::OnZombieChanged(CHmsCorpus* corpus)
{
    if (!corpus)
        return;
    RemoveFromList(m_ReplayCorpuss, corpus);
    RemoveFromList(m_DynamicCorpuss, corpus);
    const CHmsItem* item = corpus->GetItem();
    if (item && item->GetIsZombie())
        m_ReplayCorpuss.Add(corpus);
    else if (corpus->GetBody())
        m_DynamicCorpuss.Add(corpus);
}

void CHmsZoneDynamic::TakeOutOfLists(CHmsCorpus* corpus)
{
    m_Collision->RemoveCorpus(corpus);
    // Out of every list it may be in, whatever its item's flags say now.
    RemoveFromList(m_InterestCorpuss, corpus);
    RemoveFromList(m_ReplayCorpuss, corpus);
    RemoveFromList(m_DynamicCorpuss, corpus);
    // The contacts of the last step that name it go with it: a corpus made
    // later in its place (often at the same address) must not be taken for
    // it before the next step clears the lists (a trigger switched on at
    // once would see a contact its mobil never made).
    corpus->ClearContacts();
    // Walks each list backwards so that RemoveAt does not skip the element that slides into the
    // removed slot.
    for (CHmsCorpus* other : m_InterestCorpuss)
    {
        CFastBuffer<CHmsContact>& contacts = other->GetContacts();
        for (u32 i = contacts.GetCount(); i-- > 0;)
            if (contacts[i].m_OtherCorpus == corpus)
                contacts.RemoveAt(i);
    }
}

// The corpus leaves the collision record and every list before the base removes and deletes it.
void CHmsZoneDynamic::RemoveCorpus(CHmsCorpus* corpus)
{
    if (!corpus)
        return;
    TakeOutOfLists(corpus);
    CHmsZone::RemoveCorpus(corpus);
}

void CHmsZoneDynamic::DeleteCorpus(CHmsCorpus* corpus)
{
    if (!corpus)
        return;
    TakeOutOfLists(corpus);
    CHmsZone::DeleteCorpus(corpus);
}

// OnCollisionGroupChanging and OnCollisionGroupChanged must bracket the group change: the corpus
// leaves the collision record under its old group and is re-added under the new one.
void CHmsZoneDynamic::OnCollisionGroupChanging(CHmsCorpus* corpus)
{
    m_Collision->RemoveCorpus(corpus);
}

void CHmsZoneDynamic::OnCollisionGroupChanged(CHmsCorpus* corpus)
{
    m_Collision->AddCorpus(corpus);
}

// Same bracketing for contact interest; the Changed half re-adds the corpus only if its item is
// still interested.
void CHmsZoneDynamic::OnContactInterestChanging(CHmsCorpus* corpus)
{
    RemoveFromList(m_InterestCorpuss, corpus);
}

void CHmsZoneDynamic::OnContactInterestChanged(CHmsCorpus* corpus)
{
    if (IsInterested(corpus))
        m_InterestCorpuss.Add(corpus);
}

CHmsCollisionZone* CHmsZoneDynamic::GetCollisionZone()
{
    return m_Collision;
}

// ---------------------------------------------------------------- physics

void CHmsZoneDynamic::SetPhysics(bool on)
{
    // IsPhysics reports only whether the physics command is installed; switching off uninstalls it
    // only when it is installed.
    if (on)
        m_PhysicsCmd->Install();
    else if (m_PhysicsCmd->IsInstalled())
        m_PhysicsCmd->Uninstall();
}

bool CHmsZoneDynamic::IsPhysics() const
{
    return m_PhysicsCmd->IsInstalled();
}

// Sub-steps = floor((|v| + |w|)·L / maxDistPerStep) + 1, capped at MaxSubSteps. Example: |v| 10,
// |w| 2, L 0.02, max 0.05 gives 4.8, so 5 sub-steps. A non-positive max, or a quotient that is
// zero, negative or not finite, gives 1.
u32 CHmsZoneDynamic::GetSubStepCount(const GmVec3& v, const GmVec3& w, f32 L, f32 maxDistPerStep)
{
    if (!(maxDistPerStep > 0.0f))
        return 1;
    const f32 quotient = (v.GetLength() + w.GetLength()) * L / maxDistPerStep;
    if (!std::isfinite(quotient) || !(quotient > 0.0f))
        return 1;
    return static_cast<u32>(std::min(quotient, static_cast<f32>(MaxSubSteps - 1))) + 1;
}

void CHmsZoneDynamic::PhysicsStep()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core)
        return;
    const CMwGameClock& clock = core->GetClock();
    // L is the clock's step period times 0.001; the step is skipped while the step time T is still
    // below L.
    const f32 L = static_cast<f32>(clock.GetStepPeriod()) * 0.001f;
    const u32 T = *clock.GetStepTime();
    if (static_cast<f32>(T) < L)
        return;

    // Only interest corpuses ever get records, so clearing them resets every contact list of the
    // last step.
    for (CHmsCorpus* corpus : m_InterestCorpuss)
        corpus->ClearContacts();
    // Bodies outside the collision groups move freely, without collision.
    for (CHmsCorpus* corpus : m_DynamicCorpuss)
    {
        // Corpuses in a collision group are stepped in the group loop below; the rest get one
        // whole-step integration with no sub-steps.
        if (CHmsCollisionZone::GetGroupIndex(corpus) >= 0)
            continue;
        ApplyForces(corpus, L);
        corpus->GetBody()->Integrate(L);
    }
    m_Collision->PrepareStep();
    for (u32 g = 0; g < CHmsCollisionZone::GroupCount; ++g)
    {
        CHmsCollisionGroup& group = m_Collision->GetGroup(g);
        // A group flagged m_NotStepped is left untouched this step; in other groups, body-less
        // movables are only collided and dispatched.
        if (group.m_NotStepped)
            continue;
        for (u32 i = 0; i < group.m_Movables.GetCount(); ++i)
        {
            CHmsCorpus* corpus = group.m_Movables[i];
            if (corpus->GetBody())
                StepBody(corpus, L);
            else
                CollideAndDispatch(corpus);
        }
    }
}

void CHmsZoneDynamic::StepBody(CHmsCorpus* corpus, f32 L)
{
    CHmsDynaBody& body = *corpus->GetBody();
    // SaveSpare before the sub-steps and RestoreOlderFromSpare after them bracket the whole step,
    // while each sub-step's ApplyForces calls SnapshotState in between.
    body.SaveSpare();
    const u32 n = GetSubStepCount(body.GetLinearVelocity(), body.GetAngularVelocity(), L,
                                  body.GetMassProperties().m_MaxDistPerStep);
    // Each sub-step applies forces, integrates, collides and then applies corrections; corrections
    // must come after dispatch because ResolveContact adds them. Example: L 0.03 and n 3 give h
    // 0.01 and a last sub-step of 0.01.
    const f32 h = L / static_cast<f32>(n);
    for (u32 i = 0; i + 1 < n; ++i)
    {
        ApplyForces(corpus, h);
        body.Integrate(h);
        CollideAndDispatch(corpus);
        body.ApplyCorrections();
    }
    // The last sub-step ends the step exactly, whatever the game time.
    const f32 last = n == 1 ? L : std::max(0.0f, L - static_cast<f32>(n - 1) * h);
    ApplyForces(corpus, last);
    body.Integrate(last);
    CollideAndDispatch(corpus);
    body.ApplyCorrections();
    body.RestoreOlderFromSpare();
}

void CHmsZoneDynamic::CollideAndDispatch(CHmsCorpus* corpus)
{
    // The shared buffer is emptied before each collision, so a dispatch sees only this corpus's
    // contacts.
    m_Contacts.Reset();
    m_Collision->CollideCorpus(m_Contacts, corpus);
    DispatchContacts();
}

void CHmsZoneDynamic::ApplyForces(CHmsCorpus* corpus, f32 h)
{
    CHmsDynaBody* body = corpus ? corpus->GetBody() : nullptr;
    if (!body)
        return;
    // The state is snapshotted even for kinematic-only items, which then get zero force and torque
    // and no force callback.
    body->SnapshotState();
    CHmsItem* item = corpus->GetItem();
    if (item && item->GetKinematicOnly())
    {
        body->SetForce({0.0f, 0.0f, 0.0f});
        body->SetTorque({0.0f, 0.0f, 0.0f});
        return;
    }
    const GmMassProperties& mass = body->GetMassProperties();
    const CHmsDynaState& state = body->GetNewerState();
    // Each field corpus whose field reports a force at the body's position adds that force times
    // mass times m_FourthFactor.
    const f32 fieldScale = mass.m_Mass * mass.m_FourthFactor;
    GmVec3 force{0.0f, 0.0f, 0.0f};
    for (CHmsFieldCorpus* fieldCorpus : m_FieldCorpuses)
    {
        CHmsForceField* field = fieldCorpus->GetForceField();
        GmVec3 f{0.0f, 0.0f, 0.0f};
        if (field && field->GetForce(state.m_Location.m_Trans, f))
            force += f * fieldScale;
    }
    // Linear drag: velocity times -(zone coefficient × body friction). Coefficient 0.5, friction 2
    // and velocity (4, 0, 0) give (-4, 0, 0).
    force += state.m_LinearVelocity * -(m_LinearFluidFrictionCoef * mass.m_LinearFluidFriction);
    body->SetForce(force);
    // Torque is set only in full-body mode; in other modes the body's torque is left as it was.
    if (body->GetMode() == CHmsDynaBody::Mode_FullBody)
        body->SetTorque(state.m_AngularVelocity *
                        -(m_AngularFluidFrictionCoef * mass.m_AngularFluidFriction));
    // The force callback runs last, so it sees the force and torque set above.
    if (item && item->m_ForceCallback)
        item->m_ForceCallback(item->GetCallbackContext(), h);
}

void CHmsZoneDynamic::DispatchContacts()
{
    // Raw contacts missing a pair or either corpus are skipped. A side that is notified and
    // interested gets a record; resolved pairs make their callbacks inside ResolveContact, the
    // others here.
    for (u32 i = 0; i < m_Contacts.GetCount(); ++i)
    {
        CHmsRawContact& raw = m_Contacts.GetRecord(i);
        const CHmsCollisionPair* pair = raw.m_Pair;
        CHmsCorpus* a = raw.m_CorpusA;
        CHmsCorpus* b = raw.m_CorpusB;
        if (!pair || !a || !b)
            continue;
        // Indices, not pointers: both records may land in one list.
        s32 indexA = -1;
        s32 indexB = -1;
        if (pair->m_NotifyA && IsInterested(a))
        {
            // Each side's record names the other corpus and the other side's material id.
            AppendRecord(a, raw.m_TreeA, b, raw.m_Contact.m_Material2, raw.m_Contact);
            indexA = static_cast<s32>(a->GetContacts().GetCount()) - 1;
        }
        if (pair->m_NotifyB && IsInterested(b))
        {
            AppendRecord(b, raw.m_TreeB, a, raw.m_Contact.m_Material1, raw.m_Contact);
            indexB = static_cast<s32>(b->GetContacts().GetCount()) - 1;
        }
        CHmsContact* recordA = indexA >= 0 ? &a->GetContacts()[indexA] : nullptr;
        CHmsContact* recordB = indexB >= 0 ? &b->GetContacts()[indexB] : nullptr;
        if (pair->m_Resolve)
        {
            ResolveContact(raw, recordA, recordB);
            continue;
        }
        if (pair->m_NotifyA)
            CallContactCallback(a, recordA);
        if (pair->m_NotifyB)
            CallContactCallback(b, recordB);
    }
}

// Splits the penetration into separation corrections, lets callbacks edit or reject each side,
// then applies impulses only if no record was rejected.
void CHmsZoneDynamic::ResolveContact(CHmsRawContact& raw, CHmsContact* recordA, CHmsContact* recordB)
{
    CHmsCorpus* a = raw.m_CorpusA;
    CHmsCorpus* b = raw.m_CorpusB;
    CHmsDynaBody* bodyA = a->GetBody();
    CHmsDynaBody* bodyB = b->GetBody();
    const GmContact& contact = raw.m_Contact;
    const GmVec3& p = contact.m_Penetration;
    const GmVec3& point = contact.m_Point;
    const SPlugSurfaceMaterial& materialA = CPlugSurface::GetMaterial(contact.m_Material1);
    const SPlugSurfaceMaterial& materialB = CPlugSurface::GetMaterial(contact.m_Material2);
    const f32 e = CPlugSurface::CombineRestitution(materialA, materialB);
    const GmIso4& frameA = FrameOf(a);
    const GmIso4& frameB = FrameOf(b);

    // Moving surfaces carry the body that touches them.
    GmVec3 surfaceVelocity;
    if ((contact.m_Material1 >> 8) == 4 && bodyB && HmsGetSurfaceVelocity(raw.m_TreeA, surfaceVelocity))
        bodyB->SetCorrectionVelocity(ToWorld(surfaceVelocity, frameA));
    if ((contact.m_Material2 >> 8) == 4 && bodyA && HmsGetSurfaceVelocity(raw.m_TreeB, surfaceVelocity))
        bodyA->SetCorrectionVelocity(ToWorld(surfaceVelocity, frameB));

    GmVec3 dA{0.0f, 0.0f, 0.0f};
    GmVec3 dB{0.0f, 0.0f, 0.0f};
    const u32 typeA = DynamicTypeOf(a);
    const u32 typeB = DynamicTypeOf(b);
    // The side with the higher dynamic type moves by the whole penetration. Equal types split it
    // inversely by mass: massA 1 and massB 3 move A by 3/4 and B by 1/4. If A's mass counts as 0
    // and B's is 2, A moves fully; if both are 0, they move half each.
    if (typeA > typeB)
        dA = -p;
    else if (typeB > typeA)
        dB = p;
    else
    {
        const f32 massA = SplitMass(MassOf(a));
        const f32 massB = SplitMass(MassOf(b));
        const f32 total = massA + massB;
        // Without a positive total the two share the separation evenly.
        const f32 shareA = total > 0.0f && std::isfinite(total) ? massB / total : 0.5f;
        const f32 shareB = total > 0.0f && std::isfinite(total) ? massA / total : 0.5f;
        dA = p * -shareA;
        dB = p * shareB;
    }

    const GmVec3 zero{0.0f, 0.0f, 0.0f};
    const GmVec3 vA = bodyA ? bodyA->PointVelocity(point) : zero;
    const GmVec3 vB = bodyB ? bodyB->PointVelocity(point) : zero;
    // vrel is B's point velocity relative to A's.
    GmVec3 vrel = vB - vA;

    // A's callback sees its separation and A's velocity relative to B in A's frame and may edit
    // both or clear m_Accepted. Its edits are turned back to zone axes and change vrel before B's
    // callback runs.
    if (recordA && a->GetItem()->m_ContactCallback)
    {
        recordA->m_Accepted = 1;
        recordA->m_Separation = ToLocal(dA, frameA);
        recordA->m_RelativeVelocity = ToLocal(-vrel, frameA);
        CallContactCallback(a, recordA);
        dA = ToWorld(recordA->m_Separation, frameA);
        recordA->m_RelativeVelocity = ToWorld(recordA->m_RelativeVelocity, frameA);
        vrel = -recordA->m_RelativeVelocity;
    }
    // Corrections are added whatever the callbacks decide; acceptance gates only the impulses.
    if (bodyA)
        bodyA->AddCorrection(dA);
    if (recordB && b->GetItem()->m_ContactCallback)
    {
        recordB->m_Accepted = 1;
        recordB->m_Separation = ToLocal(dB, frameB);
        recordB->m_RelativeVelocity = ToLocal(vrel, frameB);
        CallContactCallback(b, recordB);
        dB = ToWorld(recordB->m_Separation, frameB);
        recordB->m_RelativeVelocity = ToWorld(recordB->m_RelativeVelocity, frameB);
        vrel = recordB->m_RelativeVelocity;
    }
    if (bodyB)
        bodyB->AddCorrection(dB);
    if ((recordA && !recordA->m_Accepted) || (recordB && !recordB->m_Accepted))
        return;

    // Each body's impulse uses its point velocity from before the callbacks and treats the other
    // side as fixed.
    const f32 mu = CPlugSurface::CombineFriction(materialA, materialB);
    if (bodyA)
        ApplyContactImpulse(*bodyA, vA, contact.m_Normal, point, e, mu);
    // After TurnToB the normal is taken from B's side; A's impulse must come first, since contact
    // refers to the same record.
    raw.TurnToB();
    if (bodyB)
        ApplyContactImpulse(*bodyB, vB, raw.m_Contact.m_Normal, point, e, mu);
}

// ---------------------------------------------------------------- blend

void CHmsZoneDynamic::InterpolateBodies()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core)
        return;
    // Under Blend_Time the dyna blend is now modulo the dynamics period over that period: period
    // 20 at now 1005 gives 0.25, and a zero period gives 0. Other types keep the last set value.
    const u32 now = *core->GetClock().GetTime();
    const u32 period = core->GetSchemePeriodMs(EMwScheme_ZoneDynamics);
    if (s_DynaStateType == Blend_Time)
        s_DynaBlendVal = period ? static_cast<f32>(now % period) / static_cast<f32>(period) : 0.0f;
    for (CHmsCorpus* corpus : m_DynamicCorpuss)
        corpus->SetFromBodyBlend(s_DynaBlendVal);
    // A replay corpus blends between its item's two state times: older 1000, newer 1020 and now
    // 1010 give 0.5, capped at 1. Equal times give 0, and Blend_Constant replaces the result with
    // s_ReplayBlendVal.
    for (CHmsCorpus* corpus : m_ReplayCorpuss)
    {
        const CHmsItem* item = corpus->GetItem();
        const u32 older = item->GetStateTime(1);
        const u32 newer = item->GetStateTime(0);
        f32 fraction = 0.0f;
        if (older != newer)
            fraction = std::min(1.0f, static_cast<f32>(now - older) / static_cast<f32>(newer - older));
        if (s_ReplayStateType == Blend_Constant)
            fraction = s_ReplayBlendVal;
        corpus->SetFromBodyBlend(fraction);
    }
}
