// CSceneToyBoat: the reflected members (the table and the computed reads
// and writes). Angles are shown in degrees and speeds in the display unit;
// the four contact coefficients are one value shared by every boat.
#include "scene/boat/SceneToyBoat.h"

#include "anim/MotionPlayer.h"
#include "foundation/param/MwParamContainer.h"
#include "light/GxLightAccess.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "scene/boat/SceneToyDeventIndicator.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"

#include <vector>

// Counted references are read by reflection as the plain pointers they hold.
static_assert(sizeof(CMwNodRef<CMwNod>) == sizeof(CMwNod*), "node references are reflected as pointers");
static_assert(sizeof(CExactArray<CMwNodRef<CVoile>>) == sizeof(CExactArray<CMwNod*>),
              "the tables are reflected as arrays of node pointers");

namespace
{
using CBoat = CSceneToyBoat;
// Read-only: reflection reads the field in place and offers no write.
constexpr u32 Read = MwAccess_Read;
// Read and write straight into the field, with no hook called.
constexpr u32 BoatPlain = MwAccess_Read | MwAccess_Write;
// No stored field: every read is answered by VirtualGet below.
constexpr u32 Computed = MwAccess_Read | MwAccess_VirtualGet;
// The field is read in place, but every write goes through VirtualSet so the boat can check the
// value and react to it.
constexpr u32 SetByNod = BoatPlain | MwAccess_VirtualSet;
// Write-only: a write runs the bound method and carries no value into a field.
constexpr u32 Action = MwAccess_Write;
// The name at each position labels the sail type value equal to that position, so the order must
// follow the sail type numbering used by m_eVoileWanted.
constexpr const char* SailTypeNames[] = {"GrandVoile", "VoileAvant", "Spi", "Code0", "Trink"};

// Builds a real-valued descriptor; the label falls back to the name, so RealBoatWidth passes
// "BoatWidth" while Gite is shown as "Gite".
template <class FieldRef>
constexpr CMwMemberInfo Real(u32 id, const char* name, const FieldRef& field, u32 flags,
                             const char* label = nullptr)
{
    return MwMemberValue(EMwType_Real, id, name, field, label ? label : name, flags);
}

// Same as Real for booleans; Brake, for example, is labelled "Frein".
template <class FieldRef>
constexpr CMwMemberInfo Bool(u32 id, const char* name, const FieldRef& field, u32 flags,
                             const char* label = nullptr)
{
    return MwMemberValue(EMwType_Bool, id, name, field, label ? label : name, flags);
}

// Node descriptor whose label is always its name; classInfo gives the node class the member holds.
template <class FieldRef>
constexpr CMwMemberInfoClass Nod(u32 id, const char* name, const FieldRef& field, u32 flags,
                                 const CMwClassInfo* classInfo)
{
    return MwMemberClass(id, name, field, name, flags, MwToolFlags_Default, classInfo);
}
} // namespace

// Each descriptor binds a member id to a name, a field (or MW_NO_FIELD when the value only exists
// through VirtualGet/VirtualSet) and access flags; the flags decide whether reflection touches the
// field directly or calls the boat's virtual hooks.
struct CSceneToyBoat::SMwMembers
{
    static inline CMwMemberInfo RealBoatWidth =
        Real(Member_RealBoatWidth, "RealBoatWidth", MW_FIELD(CBoat, m_RealBoatWidth), Read, "BoatWidth");
    static inline CMwMemberInfo RealBoatLength =
        Real(Member_RealBoatLength, "RealBoatLength", MW_FIELD(CBoat, m_RealBoatLength), Read, "BoatLength");
    static inline CMwMemberInfo ShowWindIndicator =
        Bool(Member_ShowWindIndicator, "ShowWindIndicator", MW_FIELD(CBoat, m_ShowWindIndicator), SetByNod);
    static inline CMwMemberInfo DisplacementSinceStart =
        Real(Member_DisplacementSinceStart, "DisplacementSinceStart",
             MW_FIELD(CBoat, m_fDisplacementSinceStart), Read);
    // This member, the four that follow and Gite have no field: VirtualGet derives each from the
    // boat's state in display units.
    static inline CMwMemberInfo VitesseBateau =
        Real(Member_VitesseBateau, "VitesseBateau", MW_NO_FIELD, Computed);
    static inline CMwMemberInfo VitessePolaire =
        Real(Member_VitessePolaire, "VitessePolaire", MW_NO_FIELD, Computed);
    static inline CMwMemberInfo DirectionBateau =
        Real(Member_DirectionBateau, "DirectionBateau", MW_NO_FIELD, Computed);
    static inline CMwMemberInfo IncidentWindDirection =
        Real(Member_IncidentWindDirection, "IncidentWindDirection", MW_NO_FIELD, Computed);
    static inline CMwMemberInfo ApparantWindDirection =
        Real(Member_ApparantWindDirection, "ApparantWindDirection", MW_NO_FIELD, Computed);
    // Read from the field as stored, with no unit conversion, unlike the computed wind directions
    // around it.
    static inline CMwMemberInfo VentApparant =
        Real(Member_VentApparant, "VentApparant", MW_FIELD(CBoat, m_fApparantWindIntensity), Read);
    static inline CMwMemberInfo Gite = Real(Member_Gite, "Gite", MW_NO_FIELD, Computed);
    static inline CMwMemberInfo Efficacite =
        Real(Member_Efficacite, "Efficacite", MW_FIELD(CBoat, m_fEfficacite), Read);
    static inline CMwMemberInfo RayonGiration =
        Real(Member_RayonGiration, "RayonGiration", MW_FIELD(CBoat, m_fRayonGiration), Read);
    static inline CMwMemberInfo TempsEcouleManoeuvre = Real(
        Member_TempsEcouleManoeuvre, "TempsEcouleManoeuvre", MW_FIELD(CBoat, m_fTempsEcouleManoeuvre), Read);
    static inline CMwMemberInfoAction ResetLocation = MwMemberAction(
        Member_ResetLocation, "ResetLocation", MW_ACTION(CBoat, ResetLocation), "ResetLocation", Action);
    // A write lands in AssignNodMember, which refuses to clear the parameters.
    static inline CMwMemberInfoClass BoatParam = Nod(
        Member_BoatParam, "BoatParam", MW_FIELD(CBoat, m_BoatParam), SetByNod, &CBoatParam::s_MwClassInfo);
    static inline CMwMemberInfoClass BoatSounds =
        Nod(Member_BoatSounds, "BoatSounds", MW_FIELD(CBoat, m_BoatSounds), SetByNod,
            &CBoatSounds::s_MwClassInfo);
    static inline CMwMemberInfo Moteur = Bool(Member_Moteur, "Moteur", MW_FIELD(CBoat, m_bMoteur), BoatPlain);
    static inline CMwMemberInfo MoteurSpeed =
        Real(Member_MoteurSpeed, "MoteurSpeed", MW_FIELD(CBoat, m_MoteurSpeed), BoatPlain);
    static inline CMwMemberInfo Brake =
        Bool(Member_Brake, "Brake", MW_FIELD(CBoat, m_bBrake), BoatPlain, "Frein");
    // Bound to ChangeSailForCourse because the action passes no course argument.
    static inline CMwMemberInfoAction ChangeSail = MwMemberAction(
        Member_ChangeSail, "ChangeSail", MW_ACTION(CBoat, ChangeSailForCourse), "ChangeSail", Action);
    // A write goes through VirtualSet, which switches only to a sail type the boat carries.
    static inline CMwMemberInfoEnum SailType =
        MwMemberEnum(Member_SailType, "SailType", MW_FIELD(CBoat, m_eVoileWanted), "Voile Wanted", SetByNod,
                     MwToolFlags_Default, "", SailTypeNames);
    static inline CMwMemberInfoAction Choquer =
        MwMemberAction(Member_Choquer, "Choquer", MW_ACTION(CBoat, ToggleSailState), "Choquer", Action);
    // Edits the target rudder angle, not m_fAngleBarre itself; the editor keeps it within ±0.8726
    // in the field's unit.
    static inline CMwMemberInfoRealRange AngleBarre =
        MwMemberRealRange(Member_AngleBarre, "AngleBarre", MW_FIELD(CBoat, m_fTargetAngleBarre), "AngleBarre",
                          BoatPlain, MwToolFlags_Default, -0.8726f, 0.8726f);
    // Stored and edited in radians over one full turn, -Pi to Pi, even though the computed
    // directions are read in degrees.
    static inline CMwMemberInfoRealRange VentDir =
        MwMemberRealRange(Member_VentDir, "VentDir", MW_FIELD(CBoat, m_fVentDir), "VentDir", BoatPlain,
                          MwToolFlags_Default, -Pi, Pi);
    static inline CMwMemberInfo VentIntense =
        Real(Member_VentIntense, "VentIntense", MW_FIELD(CBoat, m_fVentIntense), BoatPlain);
    // Read-only: the indicator node can be inspected through this member but never replaced.
    static inline CMwMemberInfoClass DeventToy =
        Nod(Member_DeventToy, "DeventToy", MW_FIELD(CBoat, m_DeventToy), Read,
            &CSceneToyDeventIndicator::s_MwClassInfo);
    static inline CMwMemberInfo ViewEquipier =
        Bool(Member_ViewEquipier, "ViewEquipier", MW_FIELD(CBoat, m_bViewEquipier), SetByNod);
    static inline CMwMemberInfoClass FuncPathMesh =
        Nod(Member_FuncPathMesh, "FuncPathMesh", MW_FIELD(CBoat, m_FuncPathMesh), SetByNod,
            &CFuncPathMesh::s_MwClassInfo);
    // Additions and removals go through VirtualAdd and VirtualSub, which re-apply the list after
    // each change.
    static inline CMwMemberInfoClass AnimList =
        Nod(Member_AnimList, "AnimList", MW_FIELD(CBoat, m_AnimList),
            SetByNod | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
            &CMwRefBuffer::s_MwClassInfo);
    static inline CMwMemberInfoAction ResetManoeuvre = MwMemberAction(
        Member_ResetManoeuvre, "ResetManoeuvre", MW_ACTION(CBoat, ResetManoeuvre), "ResetManoeuvre", Action);
    // Element writes go through VirtualSet into SetTableEntry, after which the manoeuvre times are
    // recomputed.
    static inline CMwMemberInfoContainer Manoeuvres =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Manoeuvres, "Manoeuvres",
                          MW_FIELD(CBoat, m_ManoeuvresTable), "Manoeuvres", SetByNod, MwToolFlags_Default,
                          BoatPlain, "Manoeuvre", &CManoeuvre::s_MwClassInfo);
    static inline CMwMemberInfoClass MotionTeamManager =
        Nod(Member_MotionTeamManager, "MotionTeamManager", MW_FIELD(CBoat, m_MotionManagerModel), SetByNod,
            &CMotionTeamManager::s_MwClassInfo);
    static inline CMwMemberInfoClass MotionPlayer =
        Nod(Member_MotionPlayer, "MotionPlayer", MW_FIELD(CBoat, m_MotionPlayer), SetByNod,
            &CMotionPlayer::s_MwClassInfo);
    static inline CMwMemberInfoAction AddSail =
        MwMemberAction(Member_AddSail, "AddSail", MW_ACTION(CBoat, AddSail), "AddSail", Action);
    // The table grants Sub, handled by VirtualSub, but not Add.
    static inline CMwMemberInfoContainer Voiles = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_Voiles, "Voiles",
        MW_FIELD(CBoat, m_VoilesTable), "Voiles", SetByNod | MwAccess_Sub | MwAccess_VirtualSub,
        MwToolFlags_Default, BoatPlain, "Voiles", &CVoile::s_MwClassInfo);
    static inline CMwMemberInfoAction RetrieveDefaultSail =
        MwMemberAction(Member_RetrieveDefaultSail, "RetrieveDefaultSail",
                       MW_ACTION(CBoat, RetrieveDefaultSail), "RetrieveDefaultSail", Action);
    static inline CMwMemberInfoClass EquipierToFollow =
        Nod(Member_EquipierToFollow, "EquipierToFollow", MW_FIELD(CBoat, m_EquipierToFollow), SetByNod,
            &CPlugTree::s_MwClassInfo);
    // No field: a read calls GetVppFile and a write calls SetVppFile; GiteFile below works the
    // same way with its own getter and setter.
    static inline CMwMemberInfoClass VppFile =
        Nod(Member_VppFile, "VppFile", MW_NO_FIELD, SetByNod | MwAccess_VirtualGet,
            &CPlugFileText::s_MwClassInfo);
    static inline CMwMemberInfoClass GiteFile =
        Nod(Member_GiteFile, "GiteFile", MW_NO_FIELD, SetByNod | MwAccess_VirtualGet,
            &CPlugFileText::s_MwClassInfo);
    static inline CMwMemberInfoClass Sea =
        Nod(Member_Sea, "Sea", MW_FIELD(CBoat, m_Sea), SetByNod, &CSceneToySea::s_MwClassInfo);
    static inline CMwMemberInfoClass Vent =
        Nod(Member_Vent, "Vent", MW_FIELD(CBoat, m_Vent), SetByNod, &CSceneToyMeteo::s_MwClassInfo);
    static inline CMwMemberInfoClass Courant =
        Nod(Member_Courant, "Courant", MW_FIELD(CBoat, m_Courant), SetByNod, &CSceneToyMeteo::s_MwClassInfo);
    static inline CMwMemberInfo DeltaHissageVA =
        Real(Member_DeltaHissageVA, "DeltaHissageVA", MW_FIELD(CBoat, m_fDeltaHissageVA), BoatPlain);
    static inline CMwMemberInfo DeltaHissageSpi =
        Real(Member_DeltaHissageSpi, "DeltaHissageSpi", MW_FIELD(CBoat, m_fDeltaHissageSpi), BoatPlain);
    static inline CMwMemberInfoAction UnWreckShip = MwMemberAction(
        Member_UnWreckShip, "UnWreckShip", MW_ACTION(CBoat, UnWreckShip), "UnWreckShip", Action);
    // These four have no field; SharedValue maps each id to a static, so reading or writing one
    // through any boat changes the value seen by all boats.
    static constexpr u32 Shared = BoatPlain | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfo ContactForceFluidFrictionCoef =
        Real(Member_ContactForceFluidFrictionCoef, "ContactForceFluidFrictionCoef", MW_NO_FIELD, Shared);
    static inline CMwMemberInfo ReplacementStepLength =
        Real(Member_ReplacementStepLength, "ReplacementStepLength", MW_NO_FIELD, Shared);
    static inline CMwMemberInfo ContactRotationImpulseCoef =
        Real(Member_ContactRotationImpulseCoef, "ContactRotationImpulseCoef", MW_NO_FIELD, Shared);
    static inline CMwMemberInfo ContactRelSpeedMultCoef =
        Real(Member_ContactRelSpeedMultCoef, "ContactRelSpeedMultCoef", MW_NO_FIELD, Shared);
    static inline CMwMemberInfo TestUser1 =
        Real(Member_TestUser1, "TestUser1", MW_FIELD(CBoat, m_fTestUser1), BoatPlain);
    static inline CMwMemberInfo TestUser2 =
        Real(Member_TestUser2, "TestUser2", MW_FIELD(CBoat, m_fTestUser2), BoatPlain);
    static inline CMwMemberInfo TestUser3 =
        Real(Member_TestUser3, "TestUser3", MW_FIELD(CBoat, m_fTestUser3), BoatPlain);
    static inline CMwMemberInfo TestUser4 =
        Real(Member_TestUser4, "TestUser4", MW_FIELD(CBoat, m_fTestUser4), BoatPlain);
    static inline CMwMemberInfo TestUser5 =
        Real(Member_TestUser5, "TestUser5", MW_FIELD(CBoat, m_fTestUser5), BoatPlain);

    // Every descriptor has to be listed here; the assertion below checks only the count against
    // the id range, not the order.
    static inline CMwMemberInfo* const Table[] = {
        &RealBoatWidth,
        &RealBoatLength,
        &ShowWindIndicator,
        &DisplacementSinceStart,
        &VitesseBateau,
        &VitessePolaire,
        &DirectionBateau,
        &IncidentWindDirection,
        &ApparantWindDirection,
        &VentApparant,
        &Gite,
        &Efficacite,
        &RayonGiration,
        &TempsEcouleManoeuvre,
        &ResetLocation,
        &BoatParam,
        &BoatSounds,
        &Moteur,
        &MoteurSpeed,
        &Brake,
        &ChangeSail,
        &SailType,
        &Choquer,
        &AngleBarre,
        &VentDir,
        &VentIntense,
        &DeventToy,
        &ViewEquipier,
        &FuncPathMesh,
        &AnimList,
        &ResetManoeuvre,
        &Manoeuvres,
        &MotionTeamManager,
        &MotionPlayer,
        &AddSail,
        &Voiles,
        &RetrieveDefaultSail,
        &EquipierToFollow,
        &VppFile,
        &GiteFile,
        &Sea,
        &Vent,
        &Courant,
        &DeltaHissageVA,
        &DeltaHissageSpi,
        &UnWreckShip,
        &ContactForceFluidFrictionCoef,
        &ReplacementStepLength,
        &ContactRotationImpulseCoef,
        &ContactRelSpeedMultCoef,
        &TestUser1,
        &TestUser2,
        &TestUser3,
        &TestUser4,
        &TestUser5,
    };
    // With 55 entries, MemberEnd - ClassId must equal 55, so adding a member id without a
    // descriptor, or a descriptor without an id, fails to compile.
    static_assert(std::size(Table) == MemberEnd - ClassId, "one descriptor per member id");
};
MW_REGISTER_MEMBERS(CSceneToyBoat, CSceneToyBoat::SMwMembers::Table)

namespace
{
// The shared coefficient of a member id; null for the other members.
f32* SharedValue(u32 id)
{
    // Lets VirtualGet and VirtualSet serve the four shared statics before their own switches; any
    // other id gives null and falls through.
    switch (id)
    {
    case CBoat::Member_ContactForceFluidFrictionCoef:
        return &CBoat::s_ContactForceFluidFrictionCoef;
    case CBoat::Member_ReplacementStepLength:
        return &CBoat::s_ReplacementStepLength;
    case CBoat::Member_ContactRotationImpulseCoef:
        return &CBoat::s_ContactRotationImpulseCoef;
    case CBoat::Member_ContactRelSpeedMultCoef:
        return &CBoat::s_ContactRelSpeedMultCoef;
    default:
        return nullptr;
    }
}

// The assigned node of a node member's write.
CMwNod* AssignedNod(const void* value)
{
    // For a node member the written value is the node pointer itself, not a pointer to one; a null
    // value yields a null node.
    return static_cast<CMwNod*>(const_cast<void*>(value));
}

// The table entries as the plain pointers an element path selects among.
template <class T>
std::vector<CMwNod*> TableNods(const CExactArray<CMwNodRef<T>>& table)
{
    // Copies the counted references into plain pointers; a table of three sails gives three
    // pointers, and empty entries stay null.
    std::vector<CMwNod*> nods(table.GetCount());
    for (u32 i = 0; i < table.GetCount(); ++i)
        nods[i] = table[i].Get();
    return nods;
}

// The element of a table that the path selects (by index or by id); the
// element's own element is taken.
template <class T>
u32 SelectEntry(CMwMemberPath* path, const CExactArray<CMwNodRef<T>>& table, u32& index)
{
    // A nonzero result is the selection's error code; callers return it unchanged.
    const std::vector<CMwNod*> nods = TableNods(table);
    return MwSelectContainerElement(path, nods.data(), static_cast<u32>(nods.size()), &index);
}

// A write at a table entry: the rest of the path goes into the entry's node;
// with no rest the entry is replaced by the node (counted, never none).
template <class T>
u32 SetTableEntry(CMwMemberPath* path, const void* value, CExactArray<CMwNodRef<T>>& table)
{
    // Drops the table member itself, so what remains of the path selects an element.
    path->Pop(nullptr);
    if (!path->HasCurrent())
        return MwParam_Ok; // the table is never assigned whole
    u32 index = 0;
    if (const u32 result = SelectEntry(path, table, index))
        return result;
    // The path continues past the entry, so the write is forwarded into that entry's node; an
    // empty entry cannot take it.
    if (path->HasCurrent())
        return table[index] ? table[index]->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = AssignedNod(value);
    // A direct replacement must be a node of the table's class; null and other classes are refused
    // with the entry left as it was.
    if (!nod || !nod->IsKindOf(T::ClassId))
        return MwParam_NullOrRange;
    // Replaces the entry through its counted reference.
    table[index] = static_cast<T*>(nod);
    return MwParam_Ok;
}
} // namespace

void CSceneToyBoat::ResetLocation()
{
    // Identity transform: the boat is put back at the origin with no rotation.
    GmIso4 origin;
    origin.SetIdentity();
    SetLocation(origin, nullptr);
}

// The action has no argument for the course: the boat's own upwind flag
// chooses between the upwind and the downwind VMG.
void CSceneToyBoat::ChangeSailForCourse()
{
    ChangeSail(m_bUpwind != 0);
}

u32 CSceneToyBoat::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // The shared coefficients are checked first because they have no field and are identical for
    // every boat.
    const u32 id = MwCurrentMemberId(path);
    if (f32* shared = SharedValue(id))
    {
        // The path is consumed even when out is null; the caller receives the address of the
        // static rather than a copy, so later access goes to the shared value itself.
        path->Pop(nullptr);
        if (out)
            out->m_Value = shared;
        return MwParam_Ok;
    }
    switch (id)
    {
    case Member_VitesseBateau:
        // Speed is kept internally and scaled for display, so an m_fSpeed of 2 reads as 2 *
        // DisplaySpeedScale.
        return MwAnswerValue<f32>(path, out, m_fSpeed * DisplaySpeedScale);
    case Member_VitessePolaire:
        return MwAnswerValue<f32>(path, out, GetDisplayPolarSpeed());
    case Member_DirectionBateau:
        // Angles are kept in radians and read in degrees: a heading of Pi/2 reads as 90.
        return MwAnswerValue<f32>(path, out, m_fHeading * RadiansToDegrees);
    case Member_IncidentWindDirection:
        return MwAnswerValue<f32>(path, out, m_fIncidentWindDir * RadiansToDegrees);
    case Member_ApparantWindDirection:
        return MwAnswerValue<f32>(path, out, m_fApparentWindDir * RadiansToDegrees);
    case Member_Gite:
        return MwAnswerValue<f32>(path, out, m_fGite * RadiansToDegrees);
    case Member_VppFile:
        return MwAnswerNod(path, out, GetVppFile());
    case Member_GiteFile:
        return MwAnswerNod(path, out, GetGiteFile());
    default:
        // Ids not handled here belong to the base toy.
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToyBoat::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // The new value is written straight into the static, so it applies to every boat at once.
    if (f32* shared = SharedValue(id))
        return MwTakeValue(path, value, *shared) ? MwParam_Ok : MwParam_NullOrRange;
    switch (id)
    {
    case Member_ShowWindIndicator:
    case Member_ViewEquipier:
    case Member_SailType:
    {
        // These three members are all taken as a u32; the two flags treat any nonzero value as
        // true.
        u32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        if (id == Member_ShowWindIndicator)
            SetShowWindIndicator(v != 0);
        else if (id == Member_ViewEquipier)
            SetViewEquipier(v != 0);
        else if (HasSail(v))
            ChangeSailTo(v); // a set the boat does not carry changes nothing
        return MwParam_Ok;
    }
    case Member_Voiles:
    {
        // The sail lists are rebuilt even when the write failed, so they always follow the table's
        // current contents.
        const u32 result = SetTableEntry(path, value, m_VoilesTable);
        RebuildSailLists();
        return result;
    }
    case Member_Manoeuvres:
    {
        // Manoeuvre times are likewise recomputed whatever the result.
        const u32 result = SetTableEntry(path, value, m_ManoeuvresTable);
        ComputeManoeuvreTimes();
        return result;
    }
    case Member_BoatParam:
    case Member_BoatSounds:
    case Member_FuncPathMesh:
    case Member_AnimList:
    case Member_MotionTeamManager:
    case Member_MotionPlayer:
    case Member_EquipierToFollow:
    case Member_VppFile:
    case Member_GiteFile:
    case Member_Sea:
    case Member_Vent:
    case Member_Courant:
        return SetNodMember(id, path, value);
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

u32 CSceneToyBoat::SetNodMember(u32 id, CMwMemberPath* path, const void* value)
{
    // Only a fallback: GetNodMember overwrites it with the member's own class for every id it
    // handles.
    u32 needed = CMwNod::ClassId;
    CMwNod* held = GetNodMember(id, needed);
    u32 result = MwParam_Ok;
    // When the path goes past the member, the write is forwarded into the held node and that
    // node's result is returned; anim list edits are then re-applied.
    if (MwForwardPastNod(path, held, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
    {
        if (id == Member_AnimList)
            ApplyAnimList();
        return result;
    }
    CMwNod* nod = AssignedNod(value);
    // A node of the wrong class is refused here; a null node is passed on, and AssignNodMember
    // decides per member whether clearing is allowed.
    if (nod && !nod->IsKindOf(needed))
        return MwParam_NotFound;
    return AssignNodMember(id, nod);
}

// Returns the node a member holds now and sets needed to the class a replacement must have;
// callers only pass the node ids listed in VirtualSet.
CMwNod* CSceneToyBoat::GetNodMember(u32 id, u32& needed)
{
    CMwNod* held = nullptr;
    switch (id)
    {
    case Member_BoatParam:
        held = m_BoatParam.Get();
        needed = CBoatParam::ClassId;
        break;
    case Member_BoatSounds:
        held = m_BoatSounds.Get();
        needed = CBoatSounds::ClassId;
        break;
    case Member_FuncPathMesh:
        held = m_FuncPathMesh.Get();
        needed = CFuncPathMesh::ClassId;
        break;
    case Member_AnimList:
        held = m_AnimList.Get();
        needed = CMwRefBuffer::ClassId;
        break;
    case Member_MotionTeamManager:
        held = m_MotionManagerModel.Get();
        needed = CMotionTeamManager::ClassId;
        break;
    case Member_MotionPlayer:
        held = m_MotionPlayer.Get();
        needed = CMotionPlayer::ClassId;
        break;
    case Member_EquipierToFollow:
        held = m_EquipierToFollow;
        needed = CPlugTree::ClassId;
        break;
    case Member_VppFile:
        held = GetVppFile();
        needed = CPlugFileText::ClassId;
        break;
    case Member_GiteFile:
        held = GetGiteFile();
        needed = CPlugFileText::ClassId;
        break;
    case Member_Sea:
        held = m_Sea.Get();
        needed = CSceneToySea::ClassId;
        break;
    // Only Member_Vent and Member_Courant reach here; any id other than Member_Vent reads
    // m_Courant.
    default: // the wind and current fields
        held = id == Member_Vent ? m_Vent.Get() : m_Courant.Get();
        needed = CSceneToyMeteo::ClassId;
        break;
    }
    return held;
}

u32 CSceneToyBoat::AssignNodMember(u32 id, CMwNod* nod)
{
    // Hands each node to its setter; only BoatParam and MotionPlayer reject null, and every other
    // case returns MwParam_Ok.
    switch (id)
    {
    case Member_BoatParam:
        // Every step reads the parameters: none keeps the present set.
        if (!nod)
            return MwParam_NullOrRange;
        SetBoatParam(static_cast<CBoatParam*>(nod));
        break;
    case Member_BoatSounds:
        SetBoatSounds(static_cast<CBoatSounds*>(nod));
        break;
    case Member_FuncPathMesh:
        SetFuncPathMesh(static_cast<CFuncPathMesh*>(nod));
        break;
    case Member_AnimList:
        SetAnimList(static_cast<CMwRefBuffer*>(nod));
        break;
    case Member_MotionTeamManager:
        SetMotionTeamManager(static_cast<CMotionTeamManager*>(nod));
        break;
    case Member_MotionPlayer:
    {
        // The boat plays its crew through its player: never none. The crew
        // track moves into the new player.
        if (!nod)
            return MwParam_NullOrRange;
        if (nod == m_MotionPlayer.Get())
            break;
        // Keeps a counted reference to the current team model, so it can be set again once the
        // player has been swapped.
        CMwNodRef<CMotionTeamManager> model(GetMotionTeamManagerModel());
        // Steps run in a fixed order: detach the team, release the old player's owner, take and
        // own the new player, start it, then restore the team on it.
        SetMotionTeamManager(nullptr);
        m_MotionPlayer->SetOwner(nullptr);
        m_MotionPlayer = static_cast<CMotionPlayer*>(nod);
        m_MotionPlayer->SetOwner(this);
        m_MotionPlayer->Play();
        if (model)
            SetMotionTeamManager(model.Get());
        break;
    }
    case Member_EquipierToFollow:
        SetEquipierToFollow(static_cast<CPlugTree*>(nod));
        break;
    case Member_VppFile:
        SetVppFile(static_cast<CPlugFileText*>(nod));
        break;
    case Member_GiteFile:
        SetGiteFile(static_cast<CPlugFileText*>(nod));
        break;
    case Member_Sea:
        SetSea(nod);
        break;
    case Member_Vent:
        SetVent(nod);
        break;
    // Reached only for Member_Courant.
    default:
        SetCourant(nod);
        break;
    }
    return MwParam_Ok;
}

u32 CSceneToyBoat::VirtualAdd(CMwMemberPath* path, const void* value)
{
    // Only the anim list supports adds; every other member is left to the base toy.
    if (MwCurrentMemberId(path) != Member_AnimList)
        return CSceneToy::VirtualAdd(path, value);
    u32 result = MwParam_Ok;
    if (!MwForwardPastNod(path, m_AnimList.Get(), result,
                          [&](CMwNod& nod) { return nod.ParamAdd(path, value); }))
        m_AnimList->Add(AssignedNod(value)); // the list refuses none and other classes
    // The list is re-applied after a forwarded add as well as after a direct one.
    ApplyAnimList();
    return result;
}

u32 CSceneToyBoat::VirtualSub(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_AnimList)
    {
        u32 result = MwParam_Ok;
        if (!MwForwardPastNod(path, m_AnimList.Get(), result,
                              [&](CMwNod& nod) { return nod.ParamSub(path, value); }))
            m_AnimList->Remove(AssignedNod(value));
        ApplyAnimList();
        return result;
    }
    if (id != Member_Voiles)
        return CSceneToy::VirtualSub(path, value);
    // After the table member, either a selector names the sail or, when none is left, the value
    // itself holds the index.
    path->Pop(nullptr);
    u32 index = 0;
    if (path->HasCurrent())
    {
        if (const u32 result = SelectEntry(path, m_VoilesTable, index))
            return result;
        // The path goes into the selected sail, so the removal is forwarded to it rather than
        // dropping the sail.
        if (path->HasCurrent())
        {
            CVoile* sail = m_VoilesTable[index].Get();
            return sail ? sail->ParamSub(path, value) : MwParam_NullOrRange;
        }
    }
    else if (value)
        index = *static_cast<const u32*>(value);
    else
        return MwParam_NullOrRange;
    // Indices past the end are refused before RemoveSail is reached.
    if (index >= m_VoilesTable.GetCount())
        return MwParam_NullOrRange;
    RemoveSail(index);
    return MwParam_Ok;
}
