// Operations of the value parameter types through member paths: get, assign,
// add, remove, the text forms, node references, enums, ranges, actions and
// procedures, and the refusals of bad path elements.
#include "foundation/param/MwParamValueOps.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace MwTestPaths;

// A node with one member of each value type, a node reference, an action and
// a procedure taking one argument of each kind.
class CTestValueNod : public CMwNod
{
    MW_DECLARE_CLASS(CTestValueNod, 0x62009000)
public:
    // Member ids run on from the class id, one per enumerator in this order.
    // ForEachSubMemberOfAReferencedNode expects the i-th member after IdName to have id ClassId +
    // i - 1, so this order must match the Table below.
    enum : u32
    {
        Bool = ClassId,
        Enum,
        Int,
        IntRange,
        Nat,
        NatRange,
        Pointer,
        Real,
        RealRange,
        String,
        Ref,
        Action,
        Proc,
        VNat, // a natural computed by the node (flags 0x33)
    };

    // Hands out the node's own id storage; m_Id is otherwise untouched by these tests.
    MwId* GetMwIdPtr() override { return &m_Id; }
    // Answers only a read of VNat. It takes the VNat element off the path and points out at m_Nat,
    // so a member with no field of its own still yields a real address. Any other member, or no
    // current member, goes to the base handling.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        const CMwMemberInfo* member = path->GetCurrentMember();
        if (member && member->m_MemberId == VNat)
        {
            path->Pop(nullptr);
            out->m_Value = &m_Nat;
            return 0;
        }
        // Every member with a field is read through the base handling.
        return CMwNod::VirtualGet(path, out);
    }
    // Handler bound to Action; each run adds one to m_Touched, which the action test counts.
    void Touch() { ++m_Touched; }
    // Handler bound to Proc. It looks up argument 1 as a natural on the call path and increments
    // the caller's variable in place, so the caller sees the effect. m_ProcCalls rises even when
    // the argument is not found.
    void CalledProc(CMwMemberPath* path)
    {
        s32 cache = -1;
        if (auto* nat = static_cast<u32*>(path->GetProcArg(1, MwPathKind_ArgNatural, cache)))
            *nat += 1;
        ++m_ProcCalls;
    }

    // Only exposed through GetMwIdPtr.
    MwId m_Id;
    u32 m_Bool = 0;
    u32 m_Enum = 0;
    s32 m_Int = 0;
    s32 m_IntRange = 0;
    u32 m_Nat = 0;
    u32 m_NatRange = 0;
    void* m_Pointer = nullptr;
    f32 m_Real = 0.0f;
    f32 m_RealRange = 0.0f;
    CFastString m_String;
    CMwNod* m_Ref = nullptr;
    // Count of Action runs through Touch.
    u32 m_Touched = 0;
    // Count of Proc runs through CalledProc.
    u32 m_ProcCalls = 0;

    MW_DECLARE_MEMBERS();
};

MW_REGISTER_CLASS(CTestValueNod, CMwNod)

const char* const s_EnumNames[] = {"Value1", "Value2", "Value3"};
// Argument types of Proc, indexed by argument number 0 to 8. The names and directions arrays below
// must keep the same length and order. ProcedureGetGivesArgumentDefaults reads the default of each
// argument by this index; index 5 is the node argument, which has no default.
const u32 s_ArgTypes[9] = {EMwType_Bool, EMwType_Natural, EMwType_Integer, EMwType_Real, EMwType_String,
                           0x01001000,   EMwType_Vec2,    EMwType_Vec3,    EMwType_Iso4};
const char* const s_ArgNames[9] = {"P1_Bool",  "P2_Natural", "P3_Integer", "P4_Real", "P5_String",
                                   "P6_Class", "P7_Vec2",    "P8_Vec3",    "P9_Iso4"};
const u8 s_ArgDirections[9] = {3, 3, 3, 3, 3, 3, 3, 3, 3};

// Member descriptors, each tying a member id to its field, display name and flags. Table order is
// the order the sub-member walk reports them in.
struct CTestValueNod::SMwMembers
{
    using N = CTestValueNod;
    static inline CMwMemberInfo Bool =
        MwMemberValue(EMwType_Bool, N::Bool, "Bool", MW_FIELD(N, m_Bool), "Bool", 3);
    // The enum names the values 0 to 2; any other stored value still prints, but as the
    // out-of-range text.
    static inline CMwMemberInfoEnum Enum =
        MwMemberEnum(N::Enum, "Enum", MW_FIELD(N, m_Enum), "Enum", 3, MwToolFlags_Default, "", s_EnumNames);
    static inline CMwMemberInfo Int =
        MwMemberValue(EMwType_Integer, N::Int, "Int", MW_FIELD(N, m_Int), "Integer", 3);
    // The -5..5 bounds are declared here, yet Set, Add and Sub store values outside them, as the
    // word test shows.
    static inline CMwMemberInfoIntegerRange IntRange = MwMemberIntegerRange(
        N::IntRange, "IntRange", MW_FIELD(N, m_IntRange), "Integer Range", 3, MwToolFlags_Default, -5, 5);
    static inline CMwMemberInfo Nat =
        MwMemberValue(EMwType_Natural, N::Nat, "Nat", MW_FIELD(N, m_Nat), "Natural", 3);
    static inline CMwMemberInfoNaturalRange NatRange = MwMemberNaturalRange(
        N::NatRange, "NatRange", MW_FIELD(N, m_NatRange), "Natural Range", 3, MwToolFlags_Default, 0, 10);
    static inline CMwMemberInfo Pointer =
        MwMemberValue(EMwType_Pointer, N::Pointer, "Pointer", MW_FIELD(N, m_Pointer), "Pointer", 3);
    static inline CMwMemberInfo Real =
        MwMemberValue(EMwType_Real, N::Real, "Real", MW_FIELD(N, m_Real), "Real", 3);
    static inline CMwMemberInfoRealRange RealRange =
        MwMemberRealRange(N::RealRange, "RealRange", MW_FIELD(N, m_RealRange), "Real Range", 3,
                          MwToolFlags_Default, -1.0f, 1.0f);
    static inline CMwMemberInfo String =
        MwMemberValue(EMwType_String, N::String, "String", MW_FIELD(N, m_String), "String", 3);
    // A reference typed to this same class, so a path can step through it into another
    // CTestValueNod, or back into the first one.
    static inline CMwMemberInfoClass Ref =
        MwMemberClass(N::Ref, "Ref", MW_FIELD(N, m_Ref), "Ref", 3, MwToolFlags_Default, &N::s_MwClassInfo);
    static inline CMwMemberInfoAction Action =
        MwMemberAction(N::Action, "Action", MW_ACTION(N, Touch), "Action", 2);
    // Bound to CalledProc; the three arrays describe its nine arguments for the procedure
    // parameter type.
    static inline CMwMemberInfoProc Proc =
        MwMemberProc(N::Proc, "Proc", MW_PROC(N, CalledProc), "Proc", 2, MwToolFlags_Default, s_ArgTypes,
                     s_ArgNames, s_ArgDirections);
    // VNat has no field (MW_NO_FIELD), so reading it depends on the VirtualGet override above.
    static inline CMwMemberInfo VNat =
        MwMemberValue(EMwType_Natural, N::VNat, "VNat", MW_NO_FIELD, "Natural", 0x33);
    static inline CMwMemberInfo* const Table[] = {&Bool,     &Enum,    &Int,  &IntRange,  &Nat,
                                                  &NatRange, &Pointer, &Real, &RealRange, &String,
                                                  &Ref,      &Action,  &Proc, &VNat};
};
MW_REGISTER_MEMBERS(CTestValueNod, CTestValueNod::SMwMembers::Table)

class MwParamValueOps : public ::testing::Test
{
protected:
    // Runs the class initialisation before each test; the member and type lookups used below
    // depend on it.
    void SetUp() override { CMwClassInfo::InitAll(); }

    // Each helper refills the shared m_Path with the given elements and hands it to the node's
    // dispatch. The tests read the answer as 0 on success, 1 for an element of the wrong kind, and
    // 2 for a path that cannot be followed.
    u32 Get(CMwNod& nod, std::initializer_list<SElem> elems, CMwValueHolder& out)
    {
        Fill(m_Path, elems);
        return nod.ParamGet(&m_Path, &out);
    }
    u32 Set(CMwNod& nod, std::initializer_list<SElem> elems, const void* value)
    {
        Fill(m_Path, elems);
        return nod.ParamSet(&m_Path, value);
    }
    u32 Add(CMwNod& nod, std::initializer_list<SElem> elems, const void* value)
    {
        Fill(m_Path, elems);
        return nod.ParamAdd(&m_Path, value);
    }
    u32 Sub(CMwNod& nod, std::initializer_list<SElem> elems, const void* value)
    {
        Fill(m_Path, elems);
        return nod.ParamSub(&m_Path, value);
    }
    // The text starts as "stale", and no expected result contains it, so ToText must replace the
    // text rather than append to it. format is a by-value copy because ToText takes it by pointer.
    std::string ToText(u32 code, const void* value, u32 format, const CMwMemberInfo* member = nullptr)
    {
        CFastString text("stale");
        MwParamFromTypeCode(code)->ToText(text, value, member, &format);
        return text.GetText();
    }

    // Shared by all helpers; Fill replaces its elements on every call.
    CMwMemberPath m_Path;
    // A fresh node for each test, since gtest builds a new fixture per test; every field starts at
    // zero or null.
    CTestValueNod m_Nod;
};

// ---------------------------------------------------------------------------
// Get gives the field; Set / Add / Sub follow each type's arithmetic, wrapping
// 32-bit words, and the declared ranges do not limit anything.
TEST_F(MwParamValueOps, WordTypesAssignAddAndRemove)
{
    // One row sets a value, adds one, then removes one, and checks the field after each step.
    struct SCase
    {
        u32 m_Member;
        u32 m_Set, m_Add, m_AfterAdd, m_Sub, m_AfterSub;
    };
    // Worked rows: Bool 1|2=3, then 3&1=1. Enum 2+1=3, then 3-5 wraps to 0xFFFFFFFE. Int
    // 0x7FFFFFFF+1 wraps to 0x80000000 and back. IntRange 25+(-10)=15, then 15-30=-15. Nat
    // 0xFFFFFFFF+2=1, then 1-3=0xFFFFFFFE. NatRange 26-30=-4.
    const SCase cases[] = {
        {CTestValueNod::Bool, 1, 2, 3, 1, 1}, // OR, AND
        {CTestValueNod::Bool, 0, 1, 1, 0, 0},
        {CTestValueNod::Enum, 2, 1, 3, 5, 0xFFFFFFFEu},                  // u32 + and -
        {CTestValueNod::Int, 0x7FFFFFFF, 1, 0x80000000u, 1, 0x7FFFFFFF}, // wraps both ways
        {CTestValueNod::IntRange, 25, 0xFFFFFFF6u, 15, 30, 0xFFFFFFF1u}, // -5..5 not enforced
        {CTestValueNod::Nat, 0xFFFFFFFFu, 2, 1, 3, 0xFFFFFFFEu},
        {CTestValueNod::NatRange, 25, 1, 26, 30, 0xFFFFFFFCu}, // 0..10 not enforced
    };
    for (const SCase& c : cases)
    {
        // The trace shows the member's offset from ClassId, so a failure names the row's member.
        SCOPED_TRACE(c.m_Member - CTestValueNod::ClassId);
        CMwValueHolder out;
        ASSERT_EQ(Set(m_Nod, {M(c.m_Member)}, &c.m_Set), 0u);
        ASSERT_EQ(Get(m_Nod, {M(c.m_Member)}, out), 0u);
        // The field address comes straight from the member descriptor. Comparing it with Get's
        // m_Value proves that Get gives the field's address, not a copy.
        const u32* field = static_cast<const u32*>(CMwMemberInfo::FromMemberId(c.m_Member)->GetField(&m_Nod));
        EXPECT_EQ(out.m_Value, field);
        EXPECT_EQ(*field, c.m_Set);
        EXPECT_EQ(Add(m_Nod, {M(c.m_Member)}, &c.m_Add), 0u);
        EXPECT_EQ(*field, c.m_AfterAdd);
        EXPECT_EQ(Sub(m_Nod, {M(c.m_Member)}, &c.m_Sub), 0u);
        EXPECT_EQ(*field, c.m_AfterSub);
    }
}

TEST_F(MwParamValueOps, RealsPointersAndStrings)
{
    const f32 reals[] = {1.5f, 0.25f, 2.0f};
    // 1.5+0.25=1.75 and 1.75-2.0=-0.25 are exact in binary floating point, so exact equality holds
    // for both real members.
    for (u32 member : {CTestValueNod::Real, CTestValueNod::RealRange})
    {
        f32* field = static_cast<f32*>(CMwMemberInfo::FromMemberId(member)->GetField(&m_Nod));
        EXPECT_EQ(Set(m_Nod, {M(member)}, &reals[0]), 0u);
        EXPECT_EQ(*field, 1.5f); // 1.5 is outside the declared -1..1 and kept
        EXPECT_EQ(Add(m_Nod, {M(member)}, &reals[1]), 0u);
        EXPECT_EQ(*field, 1.75f);
        EXPECT_EQ(Sub(m_Nod, {M(member)}, &reals[2]), 0u);
        EXPECT_EQ(*field, -0.25f);
    }

    // A pointer is copied; adding or removing does nothing.
    int target = 0;
    // Any non-null values do here; Add and Sub on a pointer member leave the stored pointer as it
    // was.
    void* pointer = &target;
    void* other = &pointer;
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::Pointer)}, &pointer), 0u);
    EXPECT_EQ(m_Nod.m_Pointer, &target);
    EXPECT_EQ(Add(m_Nod, {M(CTestValueNod::Pointer)}, &other), 0u);
    EXPECT_EQ(Sub(m_Nod, {M(CTestValueNod::Pointer)}, &other), 0u);
    EXPECT_EQ(m_Nod.m_Pointer, &target);

    // String: assigned, appended, never shortened.
    const CFastString abc("abc"), def("def");
    // Reused for the final Get of the string member.
    CMwValueHolder out;
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::String)}, &abc), 0u);
    EXPECT_EQ(Add(m_Nod, {M(CTestValueNod::String)}, &def), 0u);
    EXPECT_STREQ(m_Nod.m_String.GetText(), "abcdef");
    // Removing text is a no-op: the string is not shortened or searched for "def".
    EXPECT_EQ(Sub(m_Nod, {M(CTestValueNod::String)}, &def), 0u);
    EXPECT_STREQ(m_Nod.m_String.GetText(), "abcdef");
    EXPECT_EQ(Get(m_Nod, {M(CTestValueNod::String)}, out), 0u);
    // Get points at the node's stored string itself.
    EXPECT_EQ(out.m_Value, &m_Nod.m_String);
}

// ---------------------------------------------------------------------------
// Text forms and the format word (grouping bit 3, zero pad bit 4, width bits
// 5-12, hexadecimal bit 13).
constexpr u32 Grouping = 1u << 3;
// Width is a field starting at bit 5, so Width(3) is 96 and Width(4) is 128.
constexpr u32 ZeroPad = 1u << 4;
constexpr u32 Hex = 1u << 13;
constexpr u32 Width(u32 w)
{
    return w << 5;
}

// Each row runs one type's ToText through the fixture helper and compares the whole text.
TEST_F(MwParamValueOps, ToTextOfEveryTextType)
{
    struct SWordCase
    {
        u32 m_Code;
        u32 m_Value;
        u32 m_Format;
        const char* m_Text;
    };
    // Bool prints True for any nonzero value, 2 included. 1234567 is 0x12D687. Width(3) pads with
    // blanks unless ZeroPad is set. The integer row with ZeroPad and Hex still prints blank-padded
    // decimal "  -5", because integers read only grouping and width.
    const SWordCase cases[] = {
        {EMwType_Bool, 2, 0, "True"},
        {EMwType_Bool, 0, 0, "False"},
        {EMwType_Natural, 1234567, Grouping, "1 234 567"},
        {EMwType_Natural, 1234567, Hex, "0x12D687"},
        {EMwType_Natural, 5, Width(3) | ZeroPad, "005"},
        {EMwType_Natural, 5, Width(3), "  5"},
        {EMwType_NaturalRange, 1234567, Grouping, "1 234 567"},
        {EMwType_Integer, static_cast<u32>(-123456), Grouping, "-123 456"},
        {EMwType_Integer, static_cast<u32>(-5), Width(4) | ZeroPad | Hex,
         "  -5"}, // integers read grouping and width only
        {EMwType_IntegerRange, 1000, Grouping, "1 000"},
    };
    for (const SWordCase& c : cases)
        EXPECT_EQ(ToText(c.m_Code, &c.m_Value, c.m_Format), c.m_Text) << c.m_Code << " " << c.m_Value;

    // Three significant digits.
    for (auto [value, text] :
         {std::pair{0.123456f, "0.123"}, {2.0f, "2"}, {0.5f, "0.5"}, {-1234.5f, "-1.23e+03"}})
    {
        EXPECT_EQ(ToText(EMwType_Real, &value, 0), text);
        EXPECT_EQ(ToText(EMwType_RealRange, &value, 0), text);
    }
    const CFastString hello("Hello World");
    // The string text form gives the stored text unchanged.
    EXPECT_EQ(ToText(EMwType_String, &hello, 0), "Hello World");
}

TEST_F(MwParamValueOps, EnumTextsByIndex)
{
    // ToText for an enum needs the member to find its name list; here that is s_EnumNames.
    const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(CTestValueNod::Enum);
    const u32 values[] = {0, 2, 3, 0xFFFFFFFFu};
    // Index 0 gives the first name and 2 the third. 3 and 0xFFFFFFFF are past the three names and
    // both give the fixed out-of-range text.
    EXPECT_EQ(ToText(EMwType_Enum, &values[0], 0, member), "Value1");
    EXPECT_EQ(ToText(EMwType_Enum, &values[1], 0, member), "Value3");
    EXPECT_EQ(ToText(EMwType_Enum, &values[2], 0, member), "Index hors limite!!");
    EXPECT_EQ(ToText(EMwType_Enum, &values[3], 0, member), "Index hors limite!!");
    // A bad value is reported by its text only: it stays stored.
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::Enum)}, &values[2]), 0u);
    EXPECT_EQ(m_Nod.m_Enum, 3u);
}

TEST_F(MwParamValueOps, FromTextParsesIntoTheScratch)
{
    struct SCase
    {
        u32 m_Code;
        const char* m_Text;
        u32 m_Format;
        u32 m_Value;
    };
    // Integers skip leading blanks and stop at the first non-digit, so " 42abc" gives 42, "1 2"
    // gives 1 and "abc" gives 0. Naturals drop all blanks first, so "1 2" gives 12. With Hex, the
    // 0x prefix is optional.
    const SCase cases[] = {
        {EMwType_Integer, " 42abc", 0, 42},
        {EMwType_Integer, "1 2", 0, 1}, // stops at the blank
        {EMwType_Integer, "-17", 0, static_cast<u32>(-17)},
        {EMwType_Integer, "abc", 0, 0},
        {EMwType_IntegerRange, " 42abc", 0, 42},
        {EMwType_Natural, "1 2", 0, 12}, // blanks removed first
        {EMwType_Natural, "12D687", Hex, 1234567},
        {EMwType_NaturalRange, "1 2", 0, 12},
        // Every natural the text form writes reads back, beyond 2^31 too.
        {EMwType_Natural, "4 294 967 295", 0, 0xFFFFFFFFu},
        {EMwType_Natural, "2147483648", 0, 0x80000000u},
        {EMwType_Natural, "0xFFFFFFFF", Hex, 0xFFFFFFFFu},
        {EMwType_Natural, "99999999999", 0, 0xFFFFFFFFu}, // capped
    };
    for (const SCase& c : cases)
    {
        CMwValueHolder out;
        u32 format = c.m_Format;
        MwParamFromTypeCode(c.m_Code)->FromText(&out, CFastString(c.m_Text), nullptr, &format);
        // Parsed words land in the holder's own scratch storage, with m_Value pointing at it; the
        // next line reads through m_Value only after this holds.
        ASSERT_EQ(out.m_Value, out.m_Scratch) << c.m_Text;
        EXPECT_EQ(*static_cast<const u32*>(out.m_Value), c.m_Value) << c.m_Code << " '" << c.m_Text << "'";
    }

    CMwValueHolder out;
    u32 format = 0;
    MwParamFromTypeCode(EMwType_Real)->FromText(&out, CFastString("0.5"), nullptr, &format);
    EXPECT_EQ(*static_cast<const f32*>(out.m_Value), 0.5f);
    const CFastString text("as is");
    // The string form parses nothing: m_Value points at the passed text object itself.
    MwParamFromTypeCode(EMwType_String)->FromText(&out, text, nullptr, &format);
    EXPECT_EQ(out.m_Value, &text);
}

TEST_F(MwParamValueOps, WhichTypesHaveTextForms)
{
    struct SCase
    {
        u32 m_Code;
        bool m_To, m_From;
    };
    // Bool and Enum print but do not parse. The numeric, range, real and string types do both. The
    // geometry, pointer, class, colour, action and procedure types have neither.
    const SCase cases[] = {
        {EMwType_Action, false, false},     {EMwType_Bool, true, false},
        {EMwType_Class, false, false},      {EMwType_Color, false, false},
        {EMwType_Enum, true, false},        {EMwType_Integer, true, true},
        {EMwType_IntegerRange, true, true}, {EMwType_Iso4, false, false},
        {EMwType_Iso3, false, false},       {EMwType_Natural, true, true},
        {EMwType_NaturalRange, true, true}, {EMwType_Pointer, false, false},
        {EMwType_Real, true, true},         {EMwType_RealRange, true, true},
        {EMwType_String, true, true},       {EMwType_Vec2, false, false},
        {EMwType_Vec3, false, false},       {EMwType_Proc, false, false},
    };
    // The parameter object and the value-ops table entry of each code must report the same text
    // abilities.
    for (const SCase& c : cases)
    {
        CMwParam* param = MwParamFromTypeCode(c.m_Code);
        EXPECT_EQ(param->HasToText(), c.m_To) << c.m_Code;
        EXPECT_EQ(param->HasFromText(), c.m_From) << c.m_Code;
        const SMwValueOps* ops = MwValueOpsFromCode(c.m_Code);
        ASSERT_NE(ops, nullptr);
        EXPECT_EQ(ops->m_TypeCode, c.m_Code);
        EXPECT_EQ(ops->m_HasToText, c.m_To) << c.m_Code;
        EXPECT_EQ(ops->m_HasFromText, c.m_From) << c.m_Code;
        // A value type never gives a node to walk into.
        if (c.m_Code != EMwType_Class)
        {
            // sub starts non-null, so a null afterwards proves GetSubNod cleared it.
            CMwNod* sub = &m_Nod;
            Fill(m_Path, {M(CTestValueNod::Nat)});
            EXPECT_EQ(param->GetSubNod(&m_Nod, &m_Path, &sub), 0u);
            EXPECT_EQ(sub, nullptr) << c.m_Code;
        }
    }
    // The container codes are not value types.
    EXPECT_EQ(MwValueOpsFromCode(2), nullptr);
    EXPECT_EQ(MwValueOpsFromCode(54), nullptr);
}

// The run-time table and the compile-time view reach the same operations as
// the parameter type on a member.
TEST_F(MwParamValueOps, ElementOperationsMatchTheMemberOperations)
{
    // Worked trace: 10+3=13, 13-3=10, 10-3=7. The compile-time Sub and the table's m_Sub act on
    // the same slot.
    u32 slot = 10;
    const u32 three = 3;
    const SMwValueOps* ops = MwValueOpsFromCode(EMwType_Natural);
    EXPECT_EQ(ops->m_Add(&slot, nullptr, &three), 0u);
    EXPECT_EQ(TMwValueOps<EMwType_Natural>::Sub(&slot, nullptr, &three), 0u);
    EXPECT_EQ(ops->m_Sub(&slot, nullptr, &three), 0u);
    EXPECT_EQ(slot, 7u);
    CFastString text;
    u32 format = Grouping;
    slot = 1234567;
    ops->m_ToText(text, &slot, nullptr, &format);
    EXPECT_STREQ(text.GetText(), "1 234 567");

    CTestValueNod target;
    CMwNod* ref = &target;
    // For a class, SubNod reads the stored node pointer. For Bool it gives null whatever the slot
    // holds.
    EXPECT_EQ(TMwValueOps<EMwType_Class>::SubNod(&ref), &target);
    EXPECT_EQ(TMwValueOps<EMwType_Bool>::SubNod(&slot), nullptr);
}

// ---------------------------------------------------------------------------
// Node references.
TEST_F(MwParamValueOps, NodeReferenceReadsAssignsAndWalks)
{
    CTestValueNod target;
    CMwValueHolder out;
    // Seeded non-null, so the null below proves Get wrote the unset reference.
    out.m_Value = &out;
    // No element left: the pointer itself, null when unset.
    EXPECT_EQ(Get(m_Nod, {M(CTestValueNod::Ref)}, out), 0u);
    EXPECT_EQ(out.m_Value, nullptr);
    // Assigning stores the pointer, no reference counted.
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::Ref)}, &target), 0u);
    EXPECT_EQ(m_Nod.m_Ref, &target);
    // Storing the reference leaves the target's reference count at zero.
    EXPECT_EQ(target.GetRefCount(), 0u);
    EXPECT_EQ(Get(m_Nod, {M(CTestValueNod::Ref)}, out), 0u);
    EXPECT_EQ(out.m_Value, &target);
    // Add and Sub at the reference itself do nothing.
    EXPECT_EQ(Add(m_Nod, {M(CTestValueNod::Ref)}, nullptr), 0u);
    EXPECT_EQ(Sub(m_Nod, {M(CTestValueNod::Ref)}, nullptr), 0u);
    EXPECT_EQ(m_Nod.m_Ref, &target);

    // With elements left the rest of the path goes to the referenced node.
    const u32 seven = 7, two = 2;
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::Ref), M(CTestValueNod::Nat)}, &seven), 0u);
    EXPECT_EQ(Add(m_Nod, {M(CTestValueNod::Ref), M(CTestValueNod::Nat)}, &seven), 0u);
    EXPECT_EQ(Sub(m_Nod, {M(CTestValueNod::Ref), M(CTestValueNod::Nat)}, &two), 0u);
    EXPECT_EQ(target.m_Nat, 12u);
    EXPECT_EQ(m_Nod.m_Nat, 0u);
    // Through the reference, the target's VirtualGet answers VNat with its own m_Nat.
    EXPECT_EQ(Get(m_Nod, {M(CTestValueNod::Ref), M(CTestValueNod::VNat)}, out), 0u);
    EXPECT_EQ(out.m_Value, &target.m_Nat);
    // Two steps: m_Nod -> target -> m_Nod.
    target.m_Ref = &m_Nod;
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::Ref), M(CTestValueNod::Ref), M(CTestValueNod::Nat)}, &two), 0u);
    EXPECT_EQ(m_Nod.m_Nat, 2u);
}

// Mend: a path that goes on through a null reference answers 2 and changes nothing.
TEST_F(MwParamValueOps, PathThroughNullReferenceAnswers2)
{
    // The second Ref element lands on this node's null reference while a Nat element still
    // follows.
    CTestValueNod middle; // its Ref is null
    m_Nod.m_Ref = &middle;
    const u32 five = 5;
    CMwValueHolder out;
    // Seeded, so an unchanged out shows the failed Get wrote nothing.
    out.m_Value = &five;
    const auto path = {M(CTestValueNod::Ref), M(CTestValueNod::Ref), M(CTestValueNod::Nat)};
    EXPECT_EQ(Get(m_Nod, path, out), 2u);
    EXPECT_EQ(Set(m_Nod, path, &five), 2u);
    EXPECT_EQ(Add(m_Nod, path, &five), 2u);
    EXPECT_EQ(Sub(m_Nod, path, &five), 2u);
    EXPECT_EQ(out.m_Value, &five);
    EXPECT_EQ(middle.m_Nat, 0u);
    EXPECT_EQ(m_Nod.m_Nat, 0u);
    EXPECT_EQ(middle.m_Ref, nullptr);
}

// The class type steps into the node named by one reference element and reports how far the cursor
// went.
TEST_F(MwParamValueOps, GetSubNodFollowsOneReference)
{
    CTestValueNod target;
    CMwParam* param = MwParamFromTypeCode(EMwType_Class);
    CMwNod* sub = &target;

    // Null reference: 0 and null when the path ends there, 2 when it goes on.
    Fill(m_Path, {M(CTestValueNod::Ref)});
    EXPECT_EQ(param->GetSubNod(&m_Nod, &m_Path, &sub), 0u);
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(m_Path.GetCursor(), -1);
    Fill(m_Path, {M(CTestValueNod::Ref), M(CTestValueNod::Nat)});
    EXPECT_EQ(param->GetSubNod(&m_Nod, &m_Path, &sub), 2u);
    // GetSubNod moved the cursor, so it is put back before the whole-path check, which also
    // answers 2 here.
    m_Path.ResetCursor();
    EXPECT_EQ(m_Nod.ParamCheckPath(&m_Path), 2u);

    // With the reference set, the same two-element path resolves and passes the check.
    m_Nod.m_Ref = &target;
    Fill(m_Path, {M(CTestValueNod::Ref), M(CTestValueNod::Nat)});
    EXPECT_EQ(param->GetSubNod(&m_Nod, &m_Path, &sub), 0u);
    EXPECT_EQ(sub, &target);
    EXPECT_EQ(m_Path.GetCursor(), 0); // the reference's element taken
    Fill(m_Path, {M(CTestValueNod::Ref), M(CTestValueNod::Nat)});
    EXPECT_EQ(m_Nod.ParamCheckPath(&m_Path), 0u);

    // Mend: an element that is not a member is refused with 1, out unchanged.
    sub = &m_Nod;
    // An index element where a reference member is due; sub and the cursor keep their values.
    Fill(m_Path, {I(3)});
    EXPECT_EQ(param->GetSubNod(&m_Nod, &m_Path, &sub), 1u);
    EXPECT_EQ(sub, &m_Nod);
    EXPECT_EQ(m_Path.GetCursor(), 0);
}

// Mend: where the walk takes a member, an index element is refused with 1.
TEST_F(MwParamValueOps, IndexWhereAMemberIsDueAnswers1)
{
    CTestValueNod target;
    m_Nod.m_Ref = &target;
    const u32 five = 5;
    CMwValueHolder out;
    // I(Nat) has Nat's number but the index kind, so the walk refuses it with 1; kind matters, not
    // only value.
    EXPECT_EQ(Get(m_Nod, {M(CTestValueNod::Ref), I(CTestValueNod::Nat)}, out), 1u);
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::Ref), I(0)}, &five), 1u);
    EXPECT_EQ(target.m_Bool, 0u);
    EXPECT_EQ(target.m_Nat, 0u);
}

// Records each sub-member callback: the elements of the path it got and where its cursor stood.
struct SValueOpsCollected
{
    std::vector<std::vector<std::pair<u32, uptr>>> m_Paths; // kind, value per element, first first
    std::vector<s32> m_Cursors;
    // The default is never reached by a count, so the walk runs to its end.
    u32 m_StopAt = 0xFFFFFFFFu;

    // Returns 1 to go on and 0 once the number of recorded paths equals m_StopAt, which ends the
    // walk.
    static u32 Callback(void* object, CMwMemberPath* path, u32 user)
    {
        auto* self = static_cast<SValueOpsCollected*>(object);
        std::vector<std::pair<u32, uptr>> elems;
        // Walks the indexes from GetCount()-1 down to 0, storing the path's first element first.
        for (u32 p = path->GetCount(); p-- > 0;)
            elems.emplace_back(path->GetKind(p), path->GetValue(p));
        self->m_Paths.push_back(elems);
        self->m_Cursors.push_back(path->GetCursor());
        // The user word passed to ForEachSubMember comes back unchanged on every call.
        EXPECT_EQ(user, 77u);
        return self->m_Paths.size() == self->m_StopAt ? 0 : 1;
    }
};

TEST_F(MwParamValueOps, ForEachSubMemberOfAReferencedNode)
{
    CTestValueNod target;
    m_Nod.m_Ref = &target;
    CMwParam* param = MwParamFromTypeCode(EMwType_Class);
    CMwMemberPath in, out;
    Fill(in, {M(CTestValueNod::Ref)});
    // The walk starts from the Ref element, so the cursor is set before it.
    in.SetCursor(-1); // put back on the first element by the walk

    SValueOpsCollected all;
    // Starting at 0 gives the base member IdName first, then every member of the target's class in
    // Table order.
    param->ForEachSubMember(&m_Nod, &in, &out, &all, &SValueOpsCollected::Callback, 77, 0);
    // IdName first, then the 14 members of the class.
    ASSERT_EQ(all.m_Paths.size(), 15u);
    const auto* ref = CMwMemberInfo::FromMemberId(CTestValueNod::Ref);
    for (u32 i = 0; i < 15; ++i)
    {
        ASSERT_EQ(all.m_Paths[i].size(), 2u);
        EXPECT_EQ(all.m_Paths[i][0], (std::pair<u32, uptr>{MwPathKind_Member, reinterpret_cast<uptr>(ref)}));
        // i=0 is the base class's member. i=1 is Bool (ClassId) through i=14, VNat (ClassId+13).
        const u32 id = i == 0 ? CMwNod::ClassId : CTestValueNod::ClassId + i - 1;
        EXPECT_EQ(all.m_Paths[i][1],
                  (std::pair<u32, uptr>{MwPathKind_Member,
                                        reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(id))}));
        // Each reported path has two elements, with the cursor on the second.
        EXPECT_EQ(all.m_Cursors[i], 1);
    }

    // From member 13 (Proc) on; a zero answer stops the walk.
    SValueOpsCollected stopped;
    stopped.m_StopAt = 1;
    // Start 13 counts IdName as 0, so the first member reported is Proc (ClassId+12); the stop
    // after one call leaves only it.
    param->ForEachSubMember(&m_Nod, &in, &out, &stopped, &SValueOpsCollected::Callback, 77, 13);
    ASSERT_EQ(stopped.m_Paths.size(), 1u);
    EXPECT_EQ(stopped.m_Paths[0][1].second,
              reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CTestValueNod::Proc)));

    // A null reference, a start past the members, or a path to a non-node: nothing.
    SValueOpsCollected none;
    // Member indexes run 0 to 14, so a start of 15 reports nothing.
    param->ForEachSubMember(&m_Nod, &in, &out, &none, &SValueOpsCollected::Callback, 77, 15);
    m_Nod.m_Ref = nullptr;
    param->ForEachSubMember(&m_Nod, &in, &out, &none, &SValueOpsCollected::Callback, 77, 0);
    // A path to a natural gives no node to list.
    Fill(in, {M(CTestValueNod::Nat)});
    param->ForEachSubMember(&m_Nod, &in, &out, &none, &SValueOpsCollected::Callback, 77, 0);
    EXPECT_TRUE(none.m_Paths.empty());
}

TEST_F(MwParamValueOps, ReservedPairs)
{
    // ReservedPair writes both words and returns the first one's address; the checks fold them as
    // a*10+b.
    u32 a = 0, b = 0;
    EXPECT_EQ(MwParamFromTypeCode(EMwType_String)->ReservedPair(&a, &b), &a);
    EXPECT_EQ(a * 10 + b, 34u);
    EXPECT_EQ(MwParamFromTypeCode(EMwType_Class)->ReservedPair(&a, &b), &a);
    EXPECT_EQ(a * 10 + b, 22u);
}

// ---------------------------------------------------------------------------
// Actions and procedures: the dispatch runs their handlers; the parameter
// types only describe the arguments.
TEST_F(MwParamValueOps, ActionsAndProceduresRunThroughTheDispatch)
{
    // Setting an action member runs its handler once; the value pointer is not used.
    EXPECT_EQ(Set(m_Nod, {M(CTestValueNod::Action)}, nullptr), 0u);
    EXPECT_EQ(m_Nod.m_Touched, 1u);
    // The action's type itself does nothing.
    CMwParam* action = MwParamFromTypeCode(EMwType_Action);
    Fill(m_Path, {});
    // The action parameter type alone, with a null node and an empty path, answers 0 and runs
    // nothing.
    EXPECT_EQ(action->Set(nullptr, &m_Path, nullptr), 0u);
    EXPECT_EQ(m_Nod.m_Touched, 1u);

    // A call: the procedure member, then the arguments from the last to the first.
    u32 natural = 41;
    CMwMemberPath call(10);
    call.Append(M(CTestValueNod::Proc).m_Value, MwPathKind_Member);
    // Appends arguments 8 down to 0. Only argument 1 is a natural, carrying the address of
    // natural; the rest are zero bools.
    for (u32 k = 9; k-- > 0;)
        call.Append(k == 1 ? reinterpret_cast<uptr>(&natural) : 0,
                    k == 1 ? MwPathKind_ArgNatural : MwPathKind_ArgBool);
    // The path is put back at its start so the dispatch reads the Proc member first.
    call.ResetCursor();
    EXPECT_EQ(m_Nod.ParamSet(&call, nullptr), 0u);
    EXPECT_EQ(m_Nod.m_ProcCalls, 1u);
    // CalledProc raised the caller's 41 to 42 through the argument pointer.
    EXPECT_EQ(natural, 42u);
}

TEST_F(MwParamValueOps, ProcedureGetGivesArgumentDefaults)
{
    CMwParam* proc = MwParamFromTypeCode(EMwType_Proc);
    // The dispatch has taken the member: the cursor stands on the index.
    auto getArg = [&](SElem last, CMwValueHolder& out)
    {
        Fill(m_Path, {M(CTestValueNod::Proc), last});
        m_Path.SetCursor(0);
        return proc->Get(nullptr, &m_Path, &out);
    };
    CMwValueHolder out;
    // Argument 8 is the Iso4, and its default is the identity; taking the index leaves the cursor
    // at -1.
    ASSERT_EQ(getArg(I(8), out), 0u);
    GmIso4 identity;
    identity.SetIdentity();
    const GmIso4& iso = *static_cast<const GmIso4*>(out.m_Value);
    EXPECT_EQ(std::memcmp(&iso, &identity, sizeof(GmIso4)), 0);
    EXPECT_EQ(m_Path.GetCursor(), -1);

    ASSERT_EQ(getArg(I(4), out), 0u);
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "");
    for (u32 k : {0u, 1u, 2u, 3u})
    {
        // The scratch is seeded with all bits set, so reading 0 proves the default was written for
        // bool, natural, integer and real.
        out.m_Scratch[0] = ~uptr{0};
        ASSERT_EQ(getArg(I(k), out), 0u);
        EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 0u) << k;
    }
    ASSERT_EQ(getArg(I(7), out), 0u);
    const GmVec3& v3 = *static_cast<const GmVec3*>(out.m_Value);
    // Summing the three components checks the Vec3 default is zero in one comparison.
    EXPECT_EQ(v3.x + v3.y + v3.z, 0.0f);
    ASSERT_EQ(getArg(I(6), out), 0u);
    EXPECT_EQ(static_cast<const GmVec2*>(out.m_Value)->y, 0.0f);
    ASSERT_EQ(getArg(I(5), out), 0u); // a node argument has no default
    EXPECT_EQ(out.m_Value, nullptr);

    // Mend: an argument number the procedure does not have answers 2, an
    // element that is not an index answers 1; out and the cursor stay.
    out.m_Value = &out;
    // 9 and 0xFFFFFFFF are past the nine arguments (0 to 8).
    EXPECT_EQ(getArg(I(9), out), 2u);
    EXPECT_EQ(getArg(I(0xFFFFFFFFu), out), 2u);
    EXPECT_EQ(m_Path.GetCursor(), 0);
    // A member element where an index is due is refused with 1; out still holds its seed.
    EXPECT_EQ(getArg(M(CTestValueNod::Nat), out), 1u);
    EXPECT_EQ(out.m_Value, &out);
}

TEST_F(MwParamValueOps, ProcedureSubMembersAreItsArguments)
{
    CMwParam* proc = MwParamFromTypeCode(EMwType_Proc);
    CMwMemberPath in, out;
    Fill(in, {M(CTestValueNod::Ref), M(CTestValueNod::Proc)});
    SValueOpsCollected all;
    // Start 7 lists arguments 7 and 8 only. Each path is the input path plus one index element,
    // with the cursor on that index.
    proc->ForEachSubMember(&m_Nod, &in, &out, &all, &SValueOpsCollected::Callback, 77, 7);
    ASSERT_EQ(all.m_Paths.size(), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        ASSERT_EQ(all.m_Paths[i].size(), 3u);
        EXPECT_EQ(all.m_Paths[i][1].second, M(CTestValueNod::Proc).m_Value);
        EXPECT_EQ(all.m_Paths[i][2], (std::pair<u32, uptr>{MwPathKind_Index, 7 + i}));
        EXPECT_EQ(all.m_Cursors[i], 2);
    }
    SValueOpsCollected stopped;
    stopped.m_StopAt = 1;
    // A zero answer from the first callback ends the walk after one argument.
    proc->ForEachSubMember(&m_Nod, &in, &out, &stopped, &SValueOpsCollected::Callback, 77, 0);
    EXPECT_EQ(stopped.m_Paths.size(), 1u);

    // Only when the path ends at the procedure.
    SValueOpsCollected none;
    // The path goes on past the procedure to an index, so there is nothing to list.
    Fill(in, {M(CTestValueNod::Proc), I(2)});
    proc->ForEachSubMember(&m_Nod, &in, &out, &none, &SValueOpsCollected::Callback, 77, 0);
    EXPECT_TRUE(none.m_Paths.empty());
}

} // namespace
