/*
 * Defines CMwExample, a sample node whose member table covers each member kind: plain and ranged
 * values, containers, enums, actions, procedures and node references. Field-backed members are
 * reached through their descriptors' fields, while members flagged for VirtualGet or VirtualSet go
 * through the node's overrides. These overrides pop the current member from the path and then
 * read, store or invoke. Construction nests: s_Counter, decremented by every construction, decides
 * whether a new node builds an owner example. The owners it builds are also listed in the Nods
 * container.
 */
#include "foundation/nod/MwExample.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwScriptClassIds.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "platform/MessageBox.h"

#include <cmath>

MW_REGISTER_CLASS(CMwExample, CMwNod)

namespace
{
// Access sets used by the descriptors below. Plain members are read and written through their
// field. ReadSetByNod routes writes to VirtualSet, and ByNod routes both reads and writes to the
// node. CalledByNod marks write-only members that VirtualSet executes.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;                                             // 0x03
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;                // 0x23
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet; // 0x33
constexpr u32 CalledByNod = MwAccess_Write | MwAccess_VirtualSet;                                 // 0x22
constexpr u32 ElementRights = MwAccess_Rights;                                                    // 0x0F
// Nods takes adds and removes; Naturals and Strings are read only and Bools
// read and assigned only (a container's own flags decide, not its elements').
constexpr u32 Growable = MwAccess_Read | MwAccess_Add | MwAccess_Sub; // 0x0D

// Three labels each, so enum values run 0 to 2; EnumProc's step from 2 back to 0 keeps its
// argument within that range.
const char* const s_EnumValues[] = {"Value1", "Value2", "Value3"};
const char* const s_Enum2Values[] = {"Enum2 Value1", "Enum2 Value2", "Enum2 Value3"};

// The three Proc arrays are parallel: entry k gives the type, name and direction of argument k for
// both Proc and VirtualProc. The sixth type is a class id rather than a type code.
const u32 s_ProcArgTypes[] = {EMwType_Bool,    EMwType_Natural, EMwType_Integer, EMwType_Real, EMwType_String,
                              CMwNod::ClassId, EMwType_Vec2,    EMwType_Vec3,    EMwType_Iso4};
const char* const s_ProcArgNames[] = {"P1_Bool",  "P2_Natural", "P3_Integer", "P4_Real", "P5_String",
                                      "P6_Class", "P7_Vec2",    "P8_Vec3",    "P9_Iso4"};
const u8 s_ProcArgDirections[] = {MwArg_InOut, MwArg_InOut, MwArg_InOut, MwArg_InOut, MwArg_InOut,
                                  MwArg_InOut, MwArg_InOut, MwArg_InOut, MwArg_InOut};

// EnumProc's single argument is typed by the Enum member's id rather than by a type code.
const u32 s_EnumProcArgTypes[] = {CMwExample::Member_Enum};
const char* const s_EnumProcArgNames[] = {"EnumArg"};
const u8 s_EnumProcArgDirections[] = {MwArg_InOut};

// The kinds of the nine arguments of Proc, in argument order.
const u32 s_ProcArgKinds[] = {MwPathKind_ArgBool, MwPathKind_ArgNatural, MwPathKind_ArgInteger,
                              MwPathKind_ArgReal, MwPathKind_ArgString,  MwPathKind_ArgNod,
                              MwPathKind_ArgVec2, MwPathKind_ArgVec3,    MwPathKind_ArgIso4};
} // namespace

// One descriptor per member, as inline statics so that Table can take their addresses. A
// descriptor's position in Table must equal its member id minus ClassId.
struct CMwExample::SMwMembers
{
    using C = CMwExample;
    // CalledAction is bound to the method directly, whereas Action has no binding and is run by
    // VirtualSet.
    static inline CMwMemberInfoAction CalledAction = MwMemberAction(
        Member_CalledAction, "CalledAction", MW_ACTION(C, CalledAction), "Action", MwAccess_Write);
    static inline CMwMemberInfoAction Action =
        MwMemberAction(Member_Action, "Action", MW_VIRTUAL_HANDLER_ACTION, "VirtualAction", CalledByNod);
    static inline CMwMemberInfoClass Owner =
        MwMemberClass(Member_Owner, "Owner", MW_FIELD(C, m_Owner), "Owner", Plain, MwToolFlags_Default,
                      &CMwExample::s_MwClassInfo);
    static inline CMwMemberInfoClass Nod =
        MwMemberClass(Member_Nod, "Nod", MW_FIELD(C, m_Nod), "NodRef", ReadSetByNod, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo Int =
        MwMemberValue(EMwType_Integer, Member_Int, "Int", MW_FIELD(C, m_Int), "Integer", Plain);
    static inline CMwMemberInfoIntegerRange IntRange =
        MwMemberIntegerRange(Member_IntRange, "IntRange", MW_FIELD(C, m_IntRange), "Integer Range", Plain,
                             MwToolFlags_Default, -5, 5);
    static inline CMwMemberInfo Nat =
        MwMemberValue(EMwType_Natural, Member_Nat, "Nat", MW_FIELD(C, m_Nat), "Natural", Plain);
    // VNat, VReal and VirtualBool have no field of their own: VirtualGet and VirtualSet map them
    // onto m_Nat, m_Real and m_Bool, so each pair shows the same value.
    static inline CMwMemberInfo VNat =
        MwMemberValue(EMwType_Natural, Member_VNat, "VNat", MW_NO_FIELD, "Natural", ByNod);
    static inline CMwMemberInfoNaturalRange NatRange =
        MwMemberNaturalRange(Member_NatRange, "NatRange", MW_FIELD(C, m_NatRange), "Natural Range", Plain,
                             MwToolFlags_Default, 0, 10);
    static inline CMwMemberInfo Real =
        MwMemberValue(EMwType_Real, Member_Real, "Real", MW_FIELD(C, m_Real), "Real", Plain);
    static inline CMwMemberInfo VReal =
        MwMemberValue(EMwType_Real, Member_VReal, "VReal", MW_NO_FIELD, "Real", ByNod);
    static inline CMwMemberInfoRealRange RealRange =
        MwMemberRealRange(Member_RealRange, "RealRange", MW_FIELD(C, m_RealRange), "Real Range", Plain,
                          MwToolFlags_Default, -1.0f, 1.0f);
    static inline CMwMemberInfo Bool =
        MwMemberValue(EMwType_Bool, Member_Bool, "Bool", MW_FIELD(C, m_Bool), "Bool", Plain);
    static inline CMwMemberInfo VirtualBool =
        MwMemberValue(EMwType_Bool, Member_VirtualBool, "VirtualBool", MW_NO_FIELD, "VirtualBool", ByNod);
    static inline CMwMemberInfo String =
        MwMemberValue(EMwType_String, Member_String, "String", MW_FIELD(C, m_String), "String", Plain);
    static inline CMwMemberInfoContainer Naturals = MwMemberContainer(
        MwContainerCode(EMwType_Natural, EMwForm_ExactArray), Member_Naturals, "Naturals",
        MW_FIELD(C, m_Naturals), "Naturals", MwAccess_Read, MwToolFlags_Default, ElementRights, "Natural");
    static inline CMwMemberInfoContainer Strings = MwMemberContainer(
        MwContainerCode(EMwType_String, EMwForm_FastBuffer), Member_Strings, "Strings",
        MW_FIELD(C, m_Strings), "Strings", MwAccess_Read, MwToolFlags_Default, ElementRights, "String");
    // Nods elements are restricted to CMwExample records, and the container takes adds and
    // removes.
    static inline CMwMemberInfoContainer Nods = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Nods, "Nods", MW_FIELD(C, m_Nods), "Nods",
        Growable, MwToolFlags_Default, ElementRights, "Nod", &CMwExample::s_MwClassInfo);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, Member_Color, "Color", MW_FIELD(C, m_Color), "Color", Plain);
    static inline CMwMemberInfoVec2 Vec2 =
        MwMemberVec2(Member_Vec2, "Vec2", MW_FIELD(C, m_Vec2), "Vec2", Plain);
    static inline CMwMemberInfoVec3 Vec3 =
        MwMemberVec3(Member_Vec3, "Vec3", MW_FIELD(C, m_Vec3), "Vec3", Plain);
    static inline CMwMemberInfo Iso4 =
        MwMemberValue(EMwType_Iso4, Member_Iso4, "Iso4", MW_FIELD(C, m_Iso4), "Iso4", Plain);
    static inline CMwMemberInfo Iso3 =
        MwMemberValue(EMwType_Iso3, Member_Iso3, "Iso3", MW_FIELD(C, m_Iso3), "Iso3", Plain);
    static inline CMwMemberInfoContainer Bools =
        MwMemberContainer(MwContainerCode(EMwType_Bool, EMwForm_ExactArray), Member_Bools, "Bools",
                          MW_FIELD(C, m_Bools), "Bools", Plain, MwToolFlags_Default, ElementRights, "Bool");
    static inline CMwMemberInfoEnum Enum = MwMemberEnum(Member_Enum, "Enum", MW_FIELD(C, m_Enum), "Enum",
                                                        Plain, MwToolFlags_Default, "", s_EnumValues);
    // Enum2 binds the same m_Enum field as Enum with other labels, so writing either changes both.
    static inline CMwMemberInfoEnum Enum2 = MwMemberEnum(Member_Enum2, "Enum2", MW_FIELD(C, m_Enum), "Enum2",
                                                         Plain, MwToolFlags_Default, "", s_Enum2Values);
    // The MwId member is shown as a string: VirtualGet writes the id's name into m_IdText, and
    // VirtualSet rebuilds the id from the text it is given.
    static inline CMwMemberInfo IdText =
        MwMemberValue(EMwType_String, Member_MwId, "MwId", MW_NO_FIELD, "Enum", ByNod);
    static inline CMwMemberInfoProc Proc =
        MwMemberProc(Member_Proc, "Proc", MW_PROC(C, CalledProc), "Proc", MwAccess_Write, MwToolFlags_Default,
                     s_ProcArgTypes, s_ProcArgNames, s_ProcArgDirections);
    static inline CMwMemberInfoProc VirtualProc =
        MwMemberProc(Member_VirtualProc, "VirtualProc", MW_VIRTUAL_HANDLER_PROC, "Virtual Proc", CalledByNod,
                     MwToolFlags_Default, s_ProcArgTypes, s_ProcArgNames, s_ProcArgDirections);
    static inline CMwMemberInfoProc EnumProc =
        MwMemberProc(Member_EnumProc, "EnumProc", MW_VIRTUAL_HANDLER_PROC, "Enum Proc", CalledByNod,
                     MwToolFlags_Default, s_EnumProcArgTypes, s_EnumProcArgNames, s_EnumProcArgDirections);
    static inline CMwMemberInfoClass Script = MwMemberClass(
        Member_Script, "Script", MW_FIELD(C, m_Script), "Script", ReadSetByNod, MwToolFlags_Default, nullptr);

    static inline CMwMemberInfo* const Table[] = {
        &CalledAction, &Action, &Owner,  &Nod,       &Int,         &IntRange,    &Nat,    &VNat,
        &NatRange,     &Real,   &VReal,  &RealRange, &Bool,        &VirtualBool, &String, &Naturals,
        &Strings,      &Nods,   &Color,  &Vec2,      &Vec3,        &Iso4,        &Iso3,   &Bools,
        &Enum,         &Enum2,  &IdText, &Proc,      &VirtualProc, &EnumProc,    &Script};
};
// Must follow MW_REGISTER_CLASS above, since the binder attaches the table to the already
// constructed record; the count comes from the array's size, 31 here.
MW_REGISTER_MEMBERS(CMwExample, CMwExample::SMwMembers::Table)

// ---------------------------------------------------------------------------
CMwExample::CMwExample()
    : m_Owner(nullptr), m_Int(0), m_IntRange(0), m_Nat(0), m_NatRange(0), m_Real(0.0f), m_RealRange(0.0f),
      m_Bool(1), m_Enum(0), m_String("Hello World"),
      m_Nod(nullptr), m_Color{0.0f, 0.0f, 1.0f}, m_Vec2{0.0f, 0.0f}, m_Vec3{0.0f, 0.0f, 0.0f},
      m_Script(nullptr)
{
    // The Script member names the main block's class record, which lives in
    // the script layer above: it is found by id once the registry is built.
    if (!SMwMembers::Script.m_ClassInfo)
        SMwMembers::Script.m_ClassInfo = CMwClassRegistry::Global().Find(MwScriptClassId::CMwCmdBlockMain);
    // Every construction, nested ones included, reads and decrements the counter. With s_Counter
    // at 2, the first node takes 2 and builds an owner, which takes 1 and builds its own. That
    // third node takes 0 and stops, leaving s_Counter at -1.
    const s32 c = s_Counter--;
    if (c > 0)
    {
        // m_OwnerMade holds the reference that keeps the owner alive; m_Owner is the plain pointer
        // the Owner member reads and writes.
        m_OwnerMade = new CMwExample; // construction nests
        m_Owner = m_OwnerMade.Get();
    }

    m_Naturals.SetCount(2);
    m_Naturals[0] = 100;
    m_Naturals[1] = 101;
    m_Strings.Add(CFastString("Sample text one"));
    m_Strings.Add(CFastString("Sample text two"));
    m_Bools.SetCount(2);
    m_Bools[0] = 1;
    m_Bools[1] = 1;
    // The container lists the owner and, when it has one, the owner's own owner.
    if (m_OwnerMade)
    {
        m_Nods.Add(m_OwnerMade.Get());
        CMwNod* ownersOwner = m_OwnerMade->m_OwnerMade.Get();
        if (ownersOwner)
            m_Nods.Add(ownersOwner);
    }

    m_Iso4.SetIdentity();
    m_Iso3.SetIdentity();

    CFastString number;
    // The number is computed after any nested construction, from the counter as it then stands:
    // with s_Counter at -1 it is 2 - (-1) = 3, giving "Example 3".
    number.SetInteger(2 - s_Counter, true);
    const CFastString name("Example ", number.GetText(), "");
    m_Id = MwId::CreateFromName(name.GetText());
}

CMwExample::~CMwExample()
{
    // Only the reference the constructor took is ours: a node stored in Owner
    // through a path since was stored without one.
    m_OwnerMade.Reset();
    m_Owner = nullptr;
    // Script and Nod are stored through MwStoreRef by VirtualSet, so storing null here releases
    // them the same way.
    MwStoreRef(m_Script, nullptr);
    MwStoreRef(m_Nod, nullptr);
}

// ---------------------------------------------------------------------------
u32 CMwExample::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CMwNod::VirtualGet(path, out);
    // Each handled case sets a pointer into the node; the holder gets that pointer, not a copy.
    const void* value = nullptr;
    switch (member->m_MemberId)
    {
    case Member_VNat:
        value = &m_Nat;
        break;
    case Member_VReal:
        value = &m_Real;
        break;
    case Member_VirtualBool:
        value = &m_Bool;
        break;
    case Member_MwId:
        // The text is rebuilt on every read because the holder points at m_IdText, so the text
        // must live in the node.
        m_Id.GetNameInto(m_IdText);
        value = &m_IdText;
        break;
    default:
        return CMwNod::VirtualGet(path, out);
    }
    // The member is popped only once it is known to be handled here; unhandled ids reach CMwNod
    // with the path untouched. A null output still pops the member.
    path->Pop(nullptr);
    if (out)
        out->m_Value = value;
    return MwParam_Ok;
}

u32 CMwExample::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CMwNod::VirtualSet(path, value);
    const u32 memberId = member->m_MemberId;
    // The first pass only vets the member and value, sending unknown ids to CMwNod before the path
    // is touched; the member is popped and acted on only afterwards.
    switch (memberId)
    {
    case Member_Action:
    case Member_VirtualProc:
    case Member_EnumProc:
        break;
    case Member_VNat:
    case Member_VReal:
    case Member_VirtualBool:
    case Member_MwId:
        // Value members need a value to copy from. Actions, procedures and node members accept
        // null, and a null node clears the reference.
        if (!value)
            return MwParam_NullOrRange;
        break;
    case Member_Nod:
    case Member_Script:
        break;
    default:
        return CMwNod::VirtualSet(path, value);
    }
    path->Pop(nullptr);

    switch (memberId)
    {
    case Member_Action:
        CalledAction();
        return MwParam_Ok;
    case Member_VNat:
        // VNat and VirtualBool read the value as u32 and VReal as f32, so the caller must pass
        // that type.
        m_Nat = *static_cast<const u32*>(value);
        return MwParam_Ok;
    case Member_VReal:
        m_Real = *static_cast<const f32*>(value);
        return MwParam_Ok;
    case Member_VirtualBool:
        m_Bool = *static_cast<const u32*>(value);
        return MwParam_Ok;
    case Member_MwId:
        // The text is stored first and the id derived from it, so m_IdText and m_Id agree.
        m_IdText.SetString(*static_cast<const CFastString*>(value));
        m_Id = MwId::CreateFromName(m_IdText.GetText());
        return MwParam_Ok;
    case Member_VirtualProc:
        CalledProc(path);
        return MwParam_Ok;
    case Member_EnumProc:
    {
        s32 cache = -1;
        // When present, the argument is logged and advanced: 0 to 1, 1 to 2, 2 back to 0. A
        // missing argument makes the call a no-op that still returns Ok.
        u32* arg = static_cast<u32*>(path->GetProcArg(0, MwPathKind_ArgEnum, cache));
        if (arg)
        {
            LogLine.Clear();
            LogLine << "EnumProc : " << *arg << "\r\n";
            LogFlush();
            *arg = *arg == 2 ? 0 : *arg + 1;
        }
        return MwParam_Ok;
    }
    case Member_Nod:
    case Member_Script:
    {
        CMwNod*& field = memberId == Member_Nod ? m_Nod : m_Script;
        // A cursor of zero or more means steps remain past this member; they are handed to the
        // held node's ParamSet.
        if (path->GetCursor() >= 0)
        {
            // The rest of the path goes on in the node held: there must be one.
            if (!field)
                return MwParam_NullOrRange;
            return field->ParamSet(path, value);
        }
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // The kind check comes before anything is stored, so a rejected node leaves the old script
        // in place.
        if (memberId == Member_Script && nod && !nod->IsKindOf(MwScriptClassId::CMwCmdBlockMain))
            return MwParam_NotFound; // only a script's main block can be this node's script
        // Storing the node already held returns early, leaving the reference count and the
        // script's this-node untouched.
        if (nod == field)
            return MwParam_Ok;
        MwStoreRef(field, nod);
        // A new script block is told which node it runs for; the cast relies on the kind check
        // above.
        if (memberId == Member_Script && nod)
            static_cast<CMwCmd*>(nod)->SetThisNod(this);
        return MwParam_Ok;
    }
    default:
        return MwParam_Ok;
    }
}

// Nothing is archived for this class, and 0 is reported.
u32 CMwExample::ArchiveChunk(CClassicArchive&, u32)
{
    return 0;
}

// ---------------------------------------------------------------------------
void CMwExample::CalledAction()
{
    PlatformMessageBox("Called Action", "MwExample");
}

void CMwExample::CalledProc(CMwMemberPath* path)
{
    if (!path)
        return;
    // Arguments are fetched in order with one shared cache; an absent argument stays null and its
    // step below is skipped.
    void* args[9] = {};
    s32 cache = -1;
    for (u32 k = 0; k < 9; ++k)
        args[k] = path->GetProcArg(k, s_ProcArgKinds[k], cache);

    // Only a nonzero Bool argument shows the message box.
    if (const u32* flag = static_cast<const u32*>(args[0]); flag && *flag != 0)
        PlatformMessageBox("Called Proc", "MwExample");
    if (u32* natural = static_cast<u32*>(args[1]))
        *natural += 1;
    // The decrement is done in u32, so the minimum integer wraps instead of overflowing:
    // -2147483648 becomes 2147483647.
    if (s32* integer = static_cast<s32*>(args[2]))
        *integer = static_cast<s32>(static_cast<u32>(*integer) - 1u);
    // A real of 0 becomes the square root of 3 (about 1.732); any other value is squared, so 1.5
    // becomes 2.25.
    if (f32* real = static_cast<f32*>(args[3]))
        *real = *real == 0.0f ? std::sqrt(3.0f) : *real * *real;
    if (CFastString* text = static_cast<CFastString*>(args[4]))
        text->Set("Proc Called");
    // The node, vector and iso4 arguments are read and left as they are.
}
