/*
 * A broomstick character whose flight and animation are driven either by bound scripts or by its
 * input fields. The constructor registers two fast calls in m_Mechs: UpdateAnimation in the
 * animation scheme and StepFlight in the flight scheme. Each first refreshes the exposed state
 * (time, velocities, position, rotation, zeroed force). Then it either runs its script on this
 * node or applies the built-in behaviour. Contacts sum their normals per step time, and StepFlight
 * normalises that sum. Chunk ClassId holds three tuning reals and chunk ClassId + 1 the two script
 * references.
 */
#include "scene/toys/SceneToyBroomstick.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsContact.h"
#include "hms/HmsItem.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionManagerCharacter.h"
#include "script/MwCmdBlockMain.h"

MW_REGISTER_CLASS(CSceneToyBroomstick, CSceneToyCharacter)

struct CSceneToyBroomstick::SMwMembers
{
    using C = CSceneToyBroomstick;
    // Plain members are read and written straight through their fields.
    static constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
    // Script members have no field, so their reads and writes go through VirtualGet and
    // VirtualSet.
    static constexpr u32 Script = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfo InputBrake = MwMemberValue(EMwType_Bool, Member_InputBrake, "InputBrake",
                                                           MW_FIELD(C, m_InputBrake), "InputBrake", Plain);
    static inline CMwMemberInfo InputTurbo = MwMemberValue(EMwType_Bool, Member_InputTurbo, "InputTurbo",
                                                           MW_FIELD(C, m_InputTurbo), "InputTurbo", Plain);
    // Declared with the range -1 to 1; ChooseAnimation treats anything within 0.2 of zero as no
    // turn.
    static inline CMwMemberInfoRealRange InputLeftRight =
        MwMemberRealRange(Member_InputLeftRight, "InputLeftRight", MW_FIELD(C, m_InputLeftRight),
                          "InputLeftRight", Plain, MwToolFlags_Default, -1.f, 1.f);
    static inline CMwMemberInfoRealRange InputUpDown =
        MwMemberRealRange(Member_InputUpDown, "InputUpDown", MW_FIELD(C, m_InputUpDown), "InputUpDown", Plain,
                          MwToolFlags_Default, -1.f, 1.f);
    static inline CMwMemberInfoClass AsyncScript =
        MwMemberClass(Member_AsyncScript, "AsyncScript", MW_NO_FIELD, "AsyncScript", Script,
                      MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass SyncScript =
        MwMemberClass(Member_SyncScript, "SyncScript", MW_NO_FIELD, "SyncScript", Script, MwToolFlags_Default,
                      &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfo Propulsion = MwMemberValue(EMwType_Real, Member_Propulsion, "Propulsion",
                                                           MW_FIELD(C, m_Propulsion), "Propulsion", Plain);
    static inline CMwMemberInfo UpDownSpeed = MwMemberValue(EMwType_Real, Member_UpDownSpeed, "UpDownSpeed",
                                                            MW_FIELD(C, m_UpDownSpeed), "UpDownSpeed", Plain);
    static inline CMwMemberInfo LeftRightSpeed =
        MwMemberValue(EMwType_Real, Member_LeftRightSpeed, "LeftRightSpeed", MW_FIELD(C, m_LeftRightSpeed),
                      "LeftRightSpeed", Plain);
    static inline CMwMemberInfo Now =
        MwMemberValue(EMwType_Natural, Member_Now, "Now", MW_FIELD(C, m_Now), "Now", Plain);
    static inline CMwMemberInfoVec3 LinearSpeed =
        MwMemberVec3(Member_LinearSpeed, "LinearSpeed", MW_FIELD(C, m_LinearSpeed), "LinearSpeed", Plain);
    static inline CMwMemberInfoVec3 AngSpeed =
        MwMemberVec3(Member_AngSpeed, "AngSpeed", MW_FIELD(C, m_AngSpeed), "AngSpeed", Plain);
    static inline CMwMemberInfoVec3 Pos = MwMemberVec3(Member_Pos, "Pos", MW_FIELD(C, m_Pos), "Pos", Plain);
    static inline CMwMemberInfo Rot =
        MwMemberValue(EMwType_Iso4, Member_Rot, "Rot", MW_FIELD(C, m_Rot), "Rot", Plain);
    static inline CMwMemberInfo CollisionTime =
        MwMemberValue(EMwType_Natural, Member_CollisionTime, "CollisionTime", MW_FIELD(C, m_CollisionTime),
                      "CollisionTime", Plain);
    static inline CMwMemberInfoVec3 CollisionNormal = MwMemberVec3(
        Member_CollisionNormal, "CollisionNormal", MW_FIELD(C, m_CollisionNormal), "CollisionNormal", Plain);
    // Read only, answered by VirtualGet from m_Game.
    static inline CMwMemberInfoClass Game =
        MwMemberClass(Member_Game, "Game", MW_NO_FIELD, "Game", MwAccess_Read | MwAccess_VirtualGet,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoVec3 Force =
        MwMemberVec3(Member_Force, "Force", MW_FIELD(C, m_Force), "Force", Plain);
    static inline CMwMemberInfo* const Table[] = {&InputBrake,
                                                  &InputTurbo,
                                                  &InputLeftRight,
                                                  &InputUpDown,
                                                  &AsyncScript,
                                                  &SyncScript,
                                                  &Propulsion,
                                                  &UpDownSpeed,
                                                  &LeftRightSpeed,
                                                  &Now,
                                                  &LinearSpeed,
                                                  &AngSpeed,
                                                  &Pos,
                                                  &Rot,
                                                  &CollisionTime,
                                                  &CollisionNormal,
                                                  &Game,
                                                  &Force};
};
MW_REGISTER_MEMBERS(CSceneToyBroomstick, CSceneToyBroomstick::SMwMembers::Table)

CSceneToyBroomstick::CSceneToyBroomstick()
    : m_IdMove(MwId::CreateFromName("Move")), m_IdStandFly(MwId::CreateFromName("StandFly")),
      m_IdAccel(MwId::CreateFromName("Accel")), m_IdBrake(MwId::CreateFromName("Brake")),
      m_IdTurnLeft(MwId::CreateFromName("TurnLeft")), m_IdTurnRight(MwId::CreateFromName("TurnRight"))
{
    // Animation and flight run in separate schemes, so one refresh may run without the other.
    m_Mechs.AddFastCall(this, &CSceneToyBroomstick::UpdateAnimation, AnimationScheme);
    m_Mechs.AddFastCall(this, &CSceneToyBroomstick::StepFlight, FlightScheme);
}

CSceneToyBroomstick::~CSceneToyBroomstick()
{
    // The script references are dropped here, before the character's destructor runs.
    m_AsyncScript = nullptr;
    m_SyncScript = nullptr;
}

// Gives the script this node and its class id as its "this". A null script is only skipped; the
// setters still store the null.
void CSceneToyBroomstick::BindScript(CMwCmdBlockMain* script)
{
    if (!script)
        return;
    script->SetThisClassId(GetClassId());
    script->SetThisNod(this);
}

void CSceneToyBroomstick::SetAsyncScript(CMwCmdBlockMain* script)
{
    m_AsyncScript = script;
    BindScript(script);
}

void CSceneToyBroomstick::SetSyncScript(CMwCmdBlockMain* script)
{
    m_SyncScript = script;
    BindScript(script);
}

// Runs at the start of every StepFlight, so values written to these fields through members last
// only until the next flight step. A sync script can still change them for its own step.
void CSceneToyBroomstick::ResetTuningValues()
{
    m_Propulsion = 10.f;
    m_TurboFactor = 10.f;
    m_BrakeFactor = 10.f;
    m_UpDownSpeed = 1.f;
    m_LeftRightSpeed = 1.f;
}

// Unlike the values alone, this also builds a new solid.
void CSceneToyBroomstick::ResetTuning()
{
    ResetTuningValues();
    CreateSolid();
}

// The item is dereferenced without a check, so it must exist. Without a location, Pos and Rot keep
// their previous values.
void CSceneToyBroomstick::RefreshState(u32 time)
{
    m_Now = time;
    CHmsItem* item = GetItem();
    item->GetLinearVelocity(m_LinearSpeed);
    item->GetAngularVelocity(m_AngSpeed);
    if (const GmIso4* location = GetLocation(nullptr))
    {
        m_Pos = location->m_Trans;
        m_Rot = *location;
        // Rot keeps only the orientation; the translation is in Pos.
        m_Rot.m_Trans = {0.f, 0.f, 0.f};
    }
    // Zeroed so that a sync script builds this step's force from scratch.
    m_Force = {0.f, 0.f, 0.f};
}

// Brake wins over turbo, and turbo over turning. With InputLeftRight -0.1 the result is StandFly,
// with -0.5 it is TurnLeft.
const MwId& CSceneToyBroomstick::ChooseAnimation() const
{
    if (m_InputBrake)
        return m_IdBrake;
    if (m_InputTurbo)
        return m_IdAccel;
    if (m_InputLeftRight < -0.2f)
        return m_IdTurnLeft;
    if (m_InputLeftRight > 0.2f)
        return m_IdTurnRight;
    return m_IdStandFly;
}

void CSceneToyBroomstick::UpdateAnimation()
{
    // Uses the game clock, while StepFlight uses the step clock.
    RefreshState(GameTimeNow());
    if (m_AsyncScript)
    {
        // An async script replaces the built-in animation choice entirely.
        m_AsyncScript->RunOnNod(this);
        return;
    }
    CMotionManagerCharacter* manager = GetActiveManager();
    // Without an active manager or a Move group, no animation is played.
    CMotionGroupPlayers* move = manager ? manager->FindGroupPlayers(m_IdMove) : nullptr;
    if (move)
        move->PlayById(ChooseAnimation());
}

void CSceneToyBroomstick::StepFlight()
{
    ResetTuningValues();
    RefreshState(StepTimeNow());
    // The threshold avoids dividing by a near-zero length. For example, two contacts of (0,0,1)
    // sum to (0,0,2), which becomes (0,0,1). The normal is not cleared here, so it stays until a
    // later step's contact replaces it.
    if (m_CollisionNormal.GetSquaredLength() > 1e-10f)
        m_CollisionNormal = m_CollisionNormal * (1.f / m_CollisionNormal.GetLength());
    CHmsItem* item = GetItem();
    // The script reads and writes the member fields. Afterwards only Force and AngSpeed are
    // applied; LinearSpeed is not written back.
    if (m_SyncScript)
    {
        m_SyncScript->RunOnNod(this);
        item->AddForce(m_Force);
        item->SetAngularVelocity(m_AngSpeed);
        return;
    }
    // With the default values, the forward z force is 10, or 10 × 10 = 100 with turbo.
    const f32 k = m_InputTurbo ? m_TurboFactor : 1.f;
    item->AddForce({0.f, 0.f, m_Propulsion * k});
    if (m_InputBrake)
    {
        // Only forward z speed is opposed. At z speed 5 the force is -(5 + 0.1) × 10 = -51. When
        // moving backwards, s is 0, giving -1.
        const f32 s = m_LinearSpeed.z > 0.f ? m_LinearSpeed.z : 0.f;
        item->AddForce({0.f, 0.f, -(s + 0.1f) * m_BrakeFactor});
    }
    // Up/down turns about x and left/right about y. For example, InputUpDown 0.5 with UpDownSpeed
    // 1 gives 0.5 about x, with no turn about z.
    item->SetAngularVelocity({m_InputUpDown * m_UpDownSpeed, m_InputLeftRight * m_LeftRightSpeed, 0.f});
}

void CSceneToyBroomstick::OnContact(CHmsContact* contact)
{
    // The step's own time: a frame of several steps sums each step's
    // contacts apart.
    const u32 t = StepTimeNow();
    // The first contact of a new step starts a fresh sum.
    if (t != m_CollisionTime)
    {
        m_CollisionTime = t;
        m_CollisionNormal = {0.f, 0.f, 0.f};
    }
    m_CollisionNormal += contact->m_Normal;
    // The base class handles the contact after the normal is recorded.
    CSceneToyCharacter::OnContact(contact);
}

void CSceneToyBroomstick::OnAddedToScene()
{
    // Refused (nothing installed) without a manager 0.
    SetActiveManager(0);
    CSceneToyCharacter::OnAddedToScene();
}

u32 CSceneToyBroomstick::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        // The turbo and brake factors are not stored; on both read and write they are set back to
        // 10.
        ar.ArchiveReal(&m_Propulsion);
        ar.ArchiveReal(&m_UpDownSpeed);
        ar.ArchiveReal(&m_LeftRightSpeed);
        m_TurboFactor = 10.f;
        m_BrakeFactor = 10.f;
        return 0;
    case ClassId + 1:
    {
        // Copies are used so that ArchiveNodRef can fill them on read. On write they carry the
        // current scripts.
        CMwNod* scripts[2] = {m_AsyncScript.Get(), m_SyncScript.Get()};
        for (CMwNod*& nod : scripts)
        {
            ar.ArchiveNodRef(nod);
            // A node of another class is left to the archive, never kept.
            if (nod && !nod->IsKindOf(CMwCmdBlockMain::ClassId))
                nod = nullptr;
        }
        if (!ar.IsWriting())
        {
            // On read, the setters store and bind each script; an entry refused above arrives as
            // null.
            SetAsyncScript(static_cast<CMwCmdBlockMain*>(scripts[0]));
            SetSyncScript(static_cast<CMwCmdBlockMain*>(scripts[1]));
        }
        return 0;
    }
    default:
        return CSceneToyCharacter::ArchiveChunk(ar, chunkId);
    }
}

// These members have no field, so they are answered from the references.
u32 CSceneToyBroomstick::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_AsyncScript:
        return MwAnswerNod(path, out, m_AsyncScript.Get());
    case Member_SyncScript:
        return MwAnswerNod(path, out, m_SyncScript.Get());
    case Member_Game:
        return MwAnswerNod(path, out, m_Game.Get());
    default:
        return CSceneToyCharacter::VirtualGet(path, out);
    }
}

u32 CSceneToyBroomstick::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_AsyncScript && id != Member_SyncScript)
        return CSceneToyCharacter::VirtualSet(path, value);
    // The path is first tried against the current script of that member.
    CMwCmdBlockMain* current = id == Member_AsyncScript ? m_AsyncScript.Get() : m_SyncScript.Get();
    u32 result = MwParam_Ok;
    // When the path goes on past the script, the set is handed to that script and its result
    // returned. A null script cannot take it.
    if (MwForwardPastNod(path, current, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    // Otherwise the value is the node to install.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A node that is not a script block is refused. A null value clears the script.
    if (nod && !nod->IsKindOf(CMwCmdBlockMain::ClassId))
        return MwParam_NotFound;
    if (id == Member_AsyncScript)
        SetAsyncScript(static_cast<CMwCmdBlockMain*>(nod));
    else
        SetSyncScript(static_cast<CMwCmdBlockMain*>(nod));
    return MwParam_Ok;
}
