// The sample node CMwExample (every member type reached through member
// paths), the value nodes CMwNodReals, CMwNodReal and CMwNodNaturals, and the
// script main block's this node.
#include "foundation/nod/MwExample.h"
#include "foundation/LogCapture.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/nod/MwNodNaturals.h"
#include "foundation/nod/MwNodReal.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;
using E = CMwExample;

// An example without owner (unless a test asks for a chain), a path, and the
// message boxes it shows.
class MwExampleTest : public testing::Test
{
protected:
    // Builds the fixture before each test. InitAll must run before any FromClassId or FromMemberId
    // lookup. The counter is set to -1000 because a positive counter makes construction nest an
    // owner chain, and the fixture's example must have no owner. The example gets one reference
    // here, which TearDown drops. The hook records each box as "caption: text", so tests can
    // compare the exact sequence of boxes shown.
    void SetUp() override
    {
        CMwClassInfo::InitAll();
        CMwExample::SetCounter(-1000);
        m_Example = new CMwExample;
        m_Example->AddRef();
        m_PreviousHook =
            SetPlatformMessageBoxHook([this](const char* text, const char* caption, EPlatformMessageBoxIcon)
                                      { m_Boxes.push_back(std::string(caption) + ": " + text); });
    }
    // Puts the previous hook back before the example is released, so no later box is recorded into
    // this fixture's vector. The release drops the reference SetUp took.
    void TearDown() override
    {
        SetPlatformMessageBoxHook(m_PreviousHook);
        m_Example->Release();
    }

    // Every helper refills the shared m_Path from the element list, so each call starts a fresh
    // walk. When nod is null the walk starts at the fixture's example. The returned code is 0 on
    // success; otherwise it is one of the MwParam codes the tests compare against.
    u32 Get(const std::vector<SElem>& elements, CMwValueHolder& out, CMwNod* nod = nullptr)
    {
        Fill(m_Path, elements);
        return (nod ? nod : m_Example)->ParamGet(&m_Path, &out);
    }
    // Returns the holder's pointer itself, so tests can check that a read lands on the field's own
    // address. On any nonzero code it returns null. When the member is computed, the pointer
    // refers into the holder and must not be dereferenced after the call.
    template <class T>
    const T* Read(const std::vector<SElem>& elements)
    {
        CMwValueHolder out;
        if (Get(elements, out) != 0)
            return nullptr;
        return static_cast<const T*>(out.m_Value);
    }
    // A copy of the value read: a computed value (a virtual member, a
    // vector's length) lives in the holder, which ends with the read.
    template <class T>
    T ReadValue(const std::vector<SElem>& elements)
    {
        // ReadValue copies the value out before the holder goes away. If the read fails, the
        // EXPECT records the failure and T{} is returned instead of dereferencing null.
        CMwValueHolder out;
        EXPECT_EQ(Get(elements, out), 0u);
        return out.m_Value != nullptr ? *static_cast<const T*>(out.m_Value) : T{};
    }
    // The value pointer must point at something of the member's own type. Actions and procedures
    // take nullptr and carry their arguments in the path.
    u32 Set(const std::vector<SElem>& elements, const void* value, CMwNod* nod = nullptr)
    {
        Fill(m_Path, elements);
        return (nod ? nod : m_Example)->ParamSet(&m_Path, value);
    }
    // For a number, Add adds the value to it. For a container without an index, Add appends the
    // value.
    u32 Add(const std::vector<SElem>& elements, const void* value)
    {
        Fill(m_Path, elements);
        return m_Example->ParamAdd(&m_Path, value);
    }
    // For a container without an index, the value is the index of the element to remove, not a
    // value to match. For example, Sub with 0 on {100, 101, 9} leaves {101, 9}.
    u32 Sub(const std::vector<SElem>& elements, const void* value)
    {
        Fill(m_Path, elements);
        return m_Example->ParamSub(&m_Path, value);
    }
    // Walks the path without reading or writing anything, and answers with the same codes a Get
    // would.
    u32 Check(const std::vector<SElem>& elements)
    {
        Fill(m_Path, elements);
        return m_Example->ParamCheckPath(&m_Path);
    }
    // The text form of the value a path reads, through its member's type.
    std::string ToText(u32 memberId, const std::vector<SElem>& elements, u32 format = 0)
    {
        // The format word is passed by pointer, so flags such as grouping, hex or zero padding
        // reach the member's type.
        CMwValueHolder out;
        EXPECT_EQ(Get(elements, out), 0u);
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(memberId);
        CFastString text;
        member->m_Param->ToText(text, out.m_Value, member, &format);
        return text.GetText();
    }
    // Parses a text with the member's type and assigns the result through the path.
    u32 SetFromText(u32 memberId, const char* text)
    {
        // The member's type parses the text into the holder, and the parsed value is then assigned
        // through a one-element path. The test fails here if the type has no parser.
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(memberId);
        EXPECT_TRUE(member->m_Param->HasFromText());
        CMwValueHolder parsed;
        u32 format = 0;
        const CFastString source(text);
        member->m_Param->FromText(&parsed, source, member, &format);
        return Set({M(memberId)}, parsed.m_Value);
    }

    // The numbers: Set, then Add, then Sub through a path, checked on the field.
    template <class T>
    void CheckNumber(u32 memberId, const T* field, T set, T add, T sub, T afterAdd, T afterSub)
    {
        // The trace names the member, so a failure among the many CheckNumber calls shows which
        // member it came from. Each step is checked on the field directly, not through a path
        // read.
        SCOPED_TRACE(CMwMemberInfo::FromMemberId(memberId)->m_Name);
        EXPECT_EQ(Set({M(memberId)}, &set), 0u);
        EXPECT_EQ(*field, set);
        EXPECT_EQ(Add({M(memberId)}, &add), 0u);
        EXPECT_EQ(*field, afterAdd);
        EXPECT_EQ(Sub({M(memberId)}, &sub), 0u);
        EXPECT_EQ(*field, afterSub);
    }

    // Owns one reference to the example, taken in SetUp and dropped in TearDown.
    CMwExample* m_Example = nullptr;
    // Reused by every helper. Fill resets it, but a hand-built path must have its cursor reset
    // before a second use.
    CMwMemberPath m_Path;
    // Every message box shown during the test, in order.
    std::vector<std::string> m_Boxes;
    // The hook that was installed before SetUp; TearDown restores it.
    PlatformMessageBoxHook m_PreviousHook;
};

// ---------------------------------------------------------------------------
// The class and its member table

TEST_F(MwExampleTest, MemberTableAsDeclared)
{
    // One expected row of the member table. Rows are in table order, so row i belongs to member id
    // 0x0101B000 + i.
    struct SRow
    {
        const char* m_Name;
        u32 m_Type;
        const char* m_FieldName;
        const char* m_Label;
        u32 m_Flags;
    };
    // Rows with an empty field name are the members the tests reach only through the node. Enum
    // and Enum2 name the same field, m_Enum.
    const SRow rows[31] = {
        {"CalledAction", 0, "CalledAction", "Action", 0x02},
        {"Action", 0, "", "VirtualAction", 0x22},
        {"Owner", 5, "m_Owner", "Owner", 0x03},
        {"Nod", 5, "m_Nod", "NodRef", 0x23},
        {"Int", 14, "m_Int", "Integer", 0x03},
        {"IntRange", 18, "m_IntRange", "Integer Range", 0x03},
        {"Nat", 27, "m_Nat", "Natural", 0x03},
        {"VNat", 27, "", "Natural", 0x33},
        {"NatRange", 31, "m_NatRange", "Natural Range", 0x03},
        {"Real", 36, "m_Real", "Real", 0x03},
        {"VReal", 36, "", "Real", 0x33},
        {"RealRange", 40, "m_RealRange", "Real Range", 0x03},
        {"Bool", 1, "m_Bool", "Bool", 0x03},
        {"VirtualBool", 1, "", "VirtualBool", 0x33},
        {"String", 41, "m_String", "String", 0x03},
        {"Naturals", 28, "m_Naturals", "Naturals", 0x01},
        {"Strings", 43, "m_Strings", "Strings", 0x01},
        {"Nods", 7, "m_Nods", "Nods", 0x0D},
        {"Color", 9, "m_Color", "Color", 0x03},
        {"Vec2", 45, "m_Vec2", "Vec2", 0x03},
        {"Vec3", 49, "m_Vec3", "Vec3", 0x03},
        {"Iso4", 19, "m_Iso4", "Iso4", 0x03},
        {"Iso3", 23, "m_Iso3", "Iso3", 0x03},
        {"Bools", 2, "m_Bools", "Bools", 0x03},
        {"Enum", 13, "m_Enum", "Enum", 0x03},
        {"Enum2", 13, "m_Enum", "Enum2", 0x03},
        {"MwId", 41, "", "Enum", 0x33},
        {"Proc", 53, "CalledProc", "Proc", 0x02},
        {"VirtualProc", 53, "", "Virtual Proc", 0x22},
        {"EnumProc", 53, "", "Enum Proc", 0x22},
        {"Script", 5, "m_Script", "Script", 0x23},
    };
    // The class id is also the first member id. Each member's id is the class id plus its row
    // index.
    const CMwClassInfo* info = CMwClassInfo::FromClassId(0x0101B000);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "CMwExample");
    ASSERT_EQ(info->GetMemberCount(), 31u);
    for (u32 i = 0; i < 31; ++i)
    {
        const CMwMemberInfo* m = info->GetMemberTable()[i];
        SCOPED_TRACE(rows[i].m_Name);
        EXPECT_EQ(m->m_MemberId, 0x0101B000u + i);
        EXPECT_STREQ(m->m_Name, rows[i].m_Name);
        EXPECT_EQ(m->m_TypeCode, rows[i].m_Type);
        EXPECT_STREQ(m->m_FieldName, rows[i].m_FieldName);
        EXPECT_STREQ(m->m_Label, rows[i].m_Label);
        EXPECT_EQ(m->m_Flags, rows[i].m_Flags);
        // Every member carries the same tool flags.
        EXPECT_EQ(m->m_ToolFlags, 0x3F80u);
    }
    const CMwMemberInfoEnum* enum2 = CMwMemberInfo::FromMemberId(E::Member_Enum2)->AsEnum();
    ASSERT_EQ(enum2->m_ValueCount, 3u);
    EXPECT_STREQ(enum2->m_ValueNames[2], "Enum2 Value3");
    // The single argument type of EnumProc is a member id: 0x0101B018 = 0x0101B000 + 24, which is
    // row 24, Enum.
    const CMwMemberInfoProc* enumProc = CMwMemberInfo::FromMemberId(E::Member_EnumProc)->AsProc();
    ASSERT_EQ(enumProc->m_ArgCount, 1u);
    EXPECT_EQ(enumProc->m_ArgTypes[0], 0x0101B018u);
    // The containers' elements: name, type and flags (and class for nodes).
    const struct
    {
        u32 m_MemberId;
        const char* m_ElemName;
        u32 m_ElemType;
        const CMwClassInfo* m_ElemClass;
    } containers[] = {
        {E::Member_Naturals, "Natural", 27, nullptr},
        {E::Member_Strings, "String", 41, nullptr},
        {E::Member_Nods, "Nod", 5, &CMwExample::s_MwClassInfo},
        {E::Member_Bools, "Bool", 1, nullptr},
    };
    // Each container must describe its element. Only Nods has an element class, and that class is
    // CMwExample itself.
    for (const auto& c : containers)
    {
        const CMwMemberInfoContainer* container = CMwMemberInfo::FromMemberId(c.m_MemberId)->AsContainer();
        ASSERT_NE(container, nullptr) << c.m_ElemName;
        EXPECT_STREQ(container->m_ElemName, c.m_ElemName);
        EXPECT_EQ(container->m_ElemTypeCode, c.m_ElemType) << c.m_ElemName;
        EXPECT_EQ(container->m_ElemFlags, 0x0Fu) << c.m_ElemName;
        if (c.m_ElemClass)
        {
            EXPECT_EQ(container->m_ElemClassInfo, c.m_ElemClass);
        }
    }

    // The instance answers with 32 members, not 31. Index 0 is member 0x01001000, which is outside
    // the class table, and the table follows shifted by one. Index 31 is therefore 0x0101B01E, the
    // table's last row, Script.
    EXPECT_EQ(m_Example->GetMemberCount(), 32u);
    EXPECT_EQ(m_Example->GetMemberId(0), 0x01001000u);
    EXPECT_EQ(m_Example->GetMemberId(1), 0x0101B000u);
    EXPECT_EQ(m_Example->GetMemberId(31), 0x0101B01Eu);
}

// The first example of a process heads a chain of four; later ones have none.
TEST_F(MwExampleTest, ConstructionNestsWhileTheCounterIsPositive)
{
    // A counter of 3 makes one new example build owners until the counter goes negative. The
    // result is a chain of four examples, and the counter ends at -1.
    CMwExample::SetCounter(3);
    CMwNodRef<CMwExample> first(new CMwExample);
    EXPECT_EQ(CMwExample::GetCounter(), -1);
    std::vector<CMwExample*> chain;
    // Follows m_Owner until a null owner is reached, collecting the whole chain.
    for (CMwExample* e = first.Get(); e; e = static_cast<CMwExample*>(e->m_Owner))
        chain.push_back(e);
    ASSERT_EQ(chain.size(), 4u);
    for (CMwExample* e : chain)
        EXPECT_EQ(e->m_Id, MwId::CreateFromName("Example 3"));
    // The head lists its owner and its owner's owner in m_Nods.
    ASSERT_EQ(first->m_Nods.GetCount(), 2u);
    EXPECT_EQ(first->m_Nods[0], chain[1]);
    EXPECT_EQ(first->m_Nods[1], chain[2]);
    EXPECT_EQ(chain[2]->m_Nods.GetCount(), 1u); // its owner has no owner
    EXPECT_EQ(chain[3]->m_Nods.GetCount(), 0u);
    // The owner's single reference is the one held by the example that made it. The m_Nods entries
    // hold no reference, as NodeContainersByIndexAndIdentifier also shows.
    EXPECT_EQ(chain[1]->GetRefCount(), 1u);

    // The counter is now negative, so this example builds no owner chain.
    CMwNodRef<CMwExample> second(new CMwExample);
    EXPECT_EQ(second->m_Owner, nullptr);
    EXPECT_EQ(second->m_Id, MwId::CreateFromName("Example 4"));
    EXPECT_EQ(second->m_Nods.GetCount(), 0u);

    // The starting values.
    EXPECT_EQ(second->m_Bool, 1u);
    EXPECT_STREQ(second->m_String.GetText(), "Hello World");
    ASSERT_EQ(second->m_Naturals.GetCount(), 2u);
    EXPECT_EQ(second->m_Naturals[1], 101u);
    EXPECT_EQ(second->m_Strings.GetCount(), 2u);
    EXPECT_EQ(second->m_Bools.GetCount(), 2u);
    EXPECT_EQ(second->m_Color.b, 1.0f);
    EXPECT_EQ(second->m_Iso4.m_Rot.m[4], 1.0f);
    EXPECT_EQ(second->m_Script, nullptr);

    // The name's number is grouped by thousands.
    CMwExample::SetCounter(-2000);
    CMwNodRef<CMwExample> later(new CMwExample);
    EXPECT_EQ(later->m_Id, MwId::CreateFromName("Example 2 003"));
    // Restores the fixture's counter so later constructions in the process do not nest.
    CMwExample::SetCounter(-1000);
}

TEST_F(MwExampleTest, ArchivesAsItsTwoEmptyChunksAndTheEndMark)
{
    CMemoryArchive out;
    m_Example->Archive(out.Get());
    // Writing the example gives exactly these bytes.
    const std::vector<u8> expected = {0x00, 0xB0, 0x01, 0x01, 0x01, 0xB0, 0x01, 0x01, 0x01, 0xDE, 0xCA, 0xFA};
    EXPECT_EQ(out.Bytes(), expected);
    // One extra byte after the record checks that reading consumes exactly the record and leaves
    // the tail in the stream.
    std::vector<u8> withTail = expected;
    withTail.push_back(0x55);
    CMemoryArchive in(withTail);
    // The counter is reset before the stack example is built, so it has no owner chain.
    CMwExample::SetCounter(-1000);
    CMwExample read;
    read.Archive(in.Get());
    EXPECT_EQ(in.Stream().GetRemaining(), 1u);
}

// ---------------------------------------------------------------------------
// Values through paths

TEST_F(MwExampleTest, NumbersThroughPaths)
{
    // Traced: set 5, add 3 gives 8, subtract 10 gives -2.
    CheckNumber<s32>(E::Member_Int, &m_Example->m_Int, 5, 3, 10, 8, -2);
    // Integers wrap both ways.
    CheckNumber<s32>(E::Member_IntRange, &m_Example->m_IntRange, 25, 0x7FFFFFFF - 24, 1, INT32_MIN,
                     INT32_MAX);
    // 7 + 3 gives 10, and 10 - 11 wraps to 0xFFFFFFFF.
    CheckNumber<u32>(E::Member_Nat, &m_Example->m_Nat, 7, 3, 11, 10, 0xFFFFFFFF);
    // The range member is not clamped by these operations here: 25 + 1 gives 26, and 26 - 6 gives
    // 20.
    CheckNumber<u32>(E::Member_NatRange, &m_Example->m_NatRange, 25, 1, 6, 26, 20);
    CheckNumber<f32>(E::Member_Real, &m_Example->m_Real, 1.5f, 0.25f, 2.0f, 1.75f, -0.25f);
    CheckNumber<f32>(E::Member_RealRange, &m_Example->m_RealRange, 3.0f, 1.0f, 0.5f, 4.0f, 3.5f);
    // Booleans: add ORs, sub ANDs.
    CheckNumber<u32>(E::Member_Bool, &m_Example->m_Bool, 0, 6, 3, 6, 2);
    // The enumeration adds and subtracts like a natural: set 1, add 1 gives 2, subtract 2 gives 0.
    CheckNumber<u32>(E::Member_Enum, &m_Example->m_Enum, 1, 1, 2, 2, 0);

    // Reads point at the fields; Enum2 shares Enum's.
    EXPECT_EQ(Read<s32>({M(E::Member_IntRange)}), &m_Example->m_IntRange);
    EXPECT_EQ(Read<u32>({M(E::Member_Enum2)}), &m_Example->m_Enum);
}

TEST_F(MwExampleTest, StringsThroughPaths)
{
    const CFastString abc("abc"), def("def");
    // Set replaces the string and Add appends "def" to give "abcdef". Sub with "def" leaves the
    // text as it was.
    EXPECT_EQ(Set({M(E::Member_String)}, &abc), 0u);
    EXPECT_EQ(Add({M(E::Member_String)}, &def), 0u);
    EXPECT_EQ(Sub({M(E::Member_String)}, &def), 0u);
    EXPECT_STREQ(m_Example->m_String.GetText(), "abcdef");
    EXPECT_EQ(Read<CFastString>({M(E::Member_String)}), &m_Example->m_String);
}

TEST_F(MwExampleTest, TextFormsThroughPaths)
{
    m_Example->m_Int = -123456;
    // Grouping puts a space every three digits, and the sign stays in front.
    EXPECT_EQ(ToText(E::Member_Int, {M(E::Member_Int)}, MwTextFormat_Grouping), "-123 456");
    m_Example->m_Nat = 1234567;
    EXPECT_EQ(ToText(E::Member_Nat, {M(E::Member_Nat)}, MwTextFormat_Grouping), "1 234 567");
    // VNat reads m_Nat, so it shows 1234567 in hex as 0x12D687.
    EXPECT_EQ(ToText(E::Member_VNat, {M(E::Member_VNat)}, MwTextFormat_Hex), "0x12D687");
    m_Example->m_NatRange = 5;
    // The width is packed above MwTextFormat_WidthShift. Width 3 with zero padding turns 5 into
    // "005".
    EXPECT_EQ(ToText(E::Member_NatRange, {M(E::Member_NatRange)},
                     MwTextFormat_ZeroPad | (3u << MwTextFormat_WidthShift)),
              "005");
    m_Example->m_Real = 0.123456f;
    // VReal shows m_Real with three decimals, while RealRange shows 0.5 as "0.5".
    EXPECT_EQ(ToText(E::Member_VReal, {M(E::Member_VReal)}), "0.123");
    m_Example->m_RealRange = 0.5f;
    EXPECT_EQ(ToText(E::Member_RealRange, {M(E::Member_RealRange)}), "0.5");
    m_Example->m_Bool = 2;
    // Any nonzero value, such as 2, is shown as True.
    EXPECT_EQ(ToText(E::Member_VirtualBool, {M(E::Member_VirtualBool)}), "True");
    m_Example->m_Bool = 0;
    EXPECT_EQ(ToText(E::Member_Bool, {M(E::Member_Bool)}), "False");
    m_Example->m_Enum = 1;
    // The enumeration's text is its value name at the index: 1 gives the second name. Enum2 has
    // its own names for the same field.
    EXPECT_EQ(ToText(E::Member_Enum, {M(E::Member_Enum)}), "Value2");
    EXPECT_EQ(ToText(E::Member_Enum2, {M(E::Member_Enum2)}), "Enum2 Value2");
    m_Example->m_Enum = 3;
    // Index 3 is past the value names, so the fixed out-of-range text is produced instead.
    EXPECT_EQ(ToText(E::Member_Enum, {M(E::Member_Enum)}), "Index hors limite!!");
    EXPECT_EQ(ToText(E::Member_String, {M(E::Member_String)}), "Hello World");

    // The parser skips the leading space and stops at the first letter, giving 42.
    EXPECT_EQ(SetFromText(E::Member_Int, " 42abc"), 0u);
    EXPECT_EQ(m_Example->m_Int, 42);
    // The space inside "1 2" is skipped, giving 12. VNat writes through to m_Nat.
    EXPECT_EQ(SetFromText(E::Member_VNat, "1 2"), 0u);
    EXPECT_EQ(m_Example->m_Nat, 12u);
    EXPECT_EQ(SetFromText(E::Member_Real, "2.5"), 0u);
    EXPECT_EQ(m_Example->m_Real, 2.5f);
    EXPECT_EQ(SetFromText(E::Member_String, "typed"), 0u);
    EXPECT_STREQ(m_Example->m_String.GetText(), "typed");

    // Bool can be shown as text but has no parser. Colour, Vec3, Naturals and Owner have no text
    // form at all.
    const CMwMemberInfo* bools = CMwMemberInfo::FromMemberId(E::Member_Bool);
    EXPECT_FALSE(bools->m_Param->HasFromText());
    for (u32 id : {E::Member_Color, E::Member_Vec3, E::Member_Naturals, E::Member_Owner})
        EXPECT_FALSE(CMwMemberInfo::FromMemberId(id)->m_Param->HasToText()) << id;
}

TEST_F(MwExampleTest, ComputedMembersGoThroughTheNode)
{
    m_Example->m_Nat = 7;
    // VNat's value lives in the holder, so only non-null is checked here. The copy is checked
    // through ReadValue.
    ASSERT_NE(Read<u32>({M(E::Member_VNat)}), nullptr);
    EXPECT_EQ(ReadValue<u32>({M(E::Member_VNat)}), 7u);
    const u32 nine = 9;
    // Writing a computed member goes through the node and lands in the backing field.
    EXPECT_EQ(Set({M(E::Member_VNat)}, &nine), 0u);
    EXPECT_EQ(m_Example->m_Nat, 9u);
    const f32 half = 0.5f;
    EXPECT_EQ(Set({M(E::Member_VReal)}, &half), 0u);
    EXPECT_EQ(m_Example->m_Real, 0.5f);
    EXPECT_EQ(ReadValue<f32>({M(E::Member_VReal)}), 0.5f);
    const u32 no = 0;
    EXPECT_EQ(Set({M(E::Member_VirtualBool)}, &no), 0u);
    EXPECT_EQ(ReadValue<u32>({M(E::Member_VirtualBool)}), 0u);
    // No field and no routing for an add: refused.
    EXPECT_EQ(Add({M(E::Member_VNat)}, &nine), static_cast<u32>(MwParam_NotFound));
    EXPECT_EQ(m_Example->m_Nat, 9u);

    // MwId: the identifier's text, both ways.
    const CFastString* idText = Read<CFastString>({M(E::Member_MwId)});
    ASSERT_NE(idText, nullptr);
    EXPECT_STREQ(idText->GetText(), m_Example->m_Id.GetName().GetText());
    const CFastString hello("Hello World");
    // Setting MwId replaces the identifier and its stored text. CMwNod's IdName member then reads
    // the new name.
    EXPECT_EQ(Set({M(E::Member_MwId)}, &hello), 0u);
    EXPECT_EQ(m_Example->m_Id, MwId::CreateFromName("Hello World"));
    EXPECT_STREQ(m_Example->m_IdText.GetText(), "Hello World");
    EXPECT_STREQ(Read<CFastString>({M(CMwNod::IdNameMemberId)})->GetText(), "Hello World");
}

TEST_F(MwExampleTest, MwIdOfTheFirstExampleReadsItsName)
{
    // With the chain built, the head reads the name given at construction.
    CMwExample::SetCounter(3);
    CMwNodRef<CMwExample> first(new CMwExample);
    Fill(m_Path, {M(E::Member_MwId)});
    CMwValueHolder out;
    ASSERT_EQ(first->ParamGet(&m_Path, &out), 0u);
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "Example 3");
    CMwExample::SetCounter(-1000);
}

TEST_F(MwExampleTest, StructsThroughPaths)
{
    // Colour: one component or the whole value.
    EXPECT_EQ(Read<f32>({M(E::Member_Color), I(2)}), &m_Example->m_Color.b);
    const f32 half = 0.5f;
    // Traced with the defaults: r is set to 0.5 and the whole-value add makes it 1.5. g goes 0 + 1
    // - 0.5 = 0.5, and b goes 1 + 1 = 2.
    EXPECT_EQ(Set({M(E::Member_Color), I(0)}, &half), 0u);
    const SMwColor ones = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(Add({M(E::Member_Color)}, &ones), 0u);
    EXPECT_EQ(Sub({M(E::Member_Color), I(1)}, &half), 0u);
    EXPECT_EQ(m_Example->m_Color.r, 1.5f);
    EXPECT_EQ(m_Example->m_Color.g, 0.5f);
    EXPECT_EQ(m_Example->m_Color.b, 2.0f);

    // 3-vector (3, 4, 12): its length, a component, sums.
    m_Example->m_Vec3.Set(3.0f, 4.0f, 12.0f);
    // Index 0xFFFFFFFF reads the length: sqrt(9 + 16 + 144) = 13.
    EXPECT_EQ(ReadValue<f32>({M(E::Member_Vec3), I(0xFFFFFFFF)}), 13.0f);
    EXPECT_EQ(Read<f32>({M(E::Member_Vec3), I(1)}), &m_Example->m_Vec3.y);
    const GmVec3 one = {1.0f, 1.0f, 1.0f};
    // Traced: adding (1, 1, 1) gives (4, 5, 13). Adding 2 to z gives 15, and subtracting 2 from x
    // gives 2.
    EXPECT_EQ(Add({M(E::Member_Vec3)}, &one), 0u);
    const f32 two = 2.0f;
    EXPECT_EQ(Add({M(E::Member_Vec3), I(2)}, &two), 0u);
    EXPECT_EQ(Sub({M(E::Member_Vec3), I(0)}, &two), 0u);
    EXPECT_EQ(m_Example->m_Vec3.x, 2.0f);
    EXPECT_EQ(m_Example->m_Vec3.y, 5.0f);
    EXPECT_EQ(m_Example->m_Vec3.z, 15.0f);

    // The length through a path parsed from names.
    m_Example->m_Vec2.Set(3.0f, 4.0f);
    const char* names[] = {"Vec2", "length"};
    // Parsing member names builds the path but leaves its cursor at the end, so the cursor is
    // reset before the walk. The length of (3, 4) is 5.
    ASSERT_EQ(m_Path.ParseNamesOnNod(m_Example, 2, names), 0u);
    m_Path.ResetCursor();
    CMwValueHolder out;
    ASSERT_EQ(m_Example->ParamGet(&m_Path, &out), 0u);
    EXPECT_EQ(*static_cast<const f32*>(out.m_Value), 5.0f);

    // Iso4: tz alone; a whole add then sub restores it.
    const f32 tz = 7.0f;
    // Component 11 of Iso4 is tz. Only tz changes, and the rotation keeps its identity.
    EXPECT_EQ(Set({M(E::Member_Iso4), I(11)}, &tz), 0u);
    EXPECT_EQ(m_Example->m_Iso4.m_Trans.z, 7.0f);
    EXPECT_EQ(m_Example->m_Iso4.m_Trans.x, 0.0f);
    EXPECT_EQ(m_Example->m_Iso4.m_Rot.m[0], 1.0f);
    // Entries 0, 1, 3 and 4 make a quarter turn about z, and the translation is (1, 2, 3).
    GmIso4 move; // a quarter turn about z, then (1, 2, 3)
    move.SetIdentity();
    move.m_Rot.m[0] = 0.0f;
    move.m_Rot.m[1] = -1.0f;
    move.m_Rot.m[3] = 1.0f;
    move.m_Rot.m[4] = 0.0f;
    move.m_Trans.Set(1.0f, 2.0f, 3.0f);
    // The whole-value add moves tz, and the matching subtract brings it back within rounding.
    EXPECT_EQ(Add({M(E::Member_Iso4)}, &move), 0u);
    EXPECT_NE(m_Example->m_Iso4.m_Trans.z, 7.0f);
    EXPECT_EQ(Sub({M(E::Member_Iso4)}, &move), 0u);
    EXPECT_NEAR(m_Example->m_Iso4.m_Trans.z, 7.0f, 1e-5f);
    EXPECT_NEAR(m_Example->m_Iso4.m_Rot.m[0], 1.0f, 1e-5f);

    // Iso3: component 4 is tx.
    EXPECT_EQ(Set({M(E::Member_Iso3), I(4)}, &two), 0u);
    EXPECT_EQ(m_Example->m_Iso3.m_Trans.x, 2.0f);

    // A component past the record is refused and changes nothing.
    const GmVec3 before = m_Example->m_Vec3;
    EXPECT_EQ(Set({M(E::Member_Vec3), I(3)}, &two), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(Add({M(E::Member_Vec3), I(0xFFFFFFFF)}, &two), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(m_Example->m_Vec3.x, before.x);
    EXPECT_EQ(m_Example->m_Vec3.z, before.z);
}

TEST_F(MwExampleTest, ContainersThroughPaths)
{
    // Exact array of naturals {100, 101}.
    EXPECT_EQ(ReadValue<u32>({M(E::Member_Naturals), I(1)}), 101u);
    const u32 nine = 9, zero = 0, seven = 7;
    // Traced: append 9 gives {100, 101, 9}, and removing index 0 gives {101, 9}. Adding 7 to
    // element 0 then gives {108, 9}.
    EXPECT_EQ(Add({M(E::Member_Naturals)}, &nine), 0u);
    EXPECT_EQ(Sub({M(E::Member_Naturals)}, &zero), 0u);
    EXPECT_EQ(Add({M(E::Member_Naturals), I(0)}, &seven), 0u);
    ASSERT_EQ(m_Example->m_Naturals.GetCount(), 2u);
    EXPECT_EQ(m_Example->m_Naturals[0], 108u);
    EXPECT_EQ(m_Example->m_Naturals[1], 9u);
    // Indices out of range answer 2 and change nothing.
    EXPECT_EQ(Set({M(E::Member_Naturals), I(2)}, &seven), static_cast<u32>(MwParam_NullOrRange));
    const u32 farIndex = 2;
    EXPECT_EQ(Sub({M(E::Member_Naturals)}, &farIndex), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(Set({M(E::Member_Naturals), Id(MwId::CreateFromName("Example 1"))}, &seven),
              static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(m_Example->m_Naturals.GetCount(), 2u);
    EXPECT_EQ(Check({M(E::Member_Naturals), I(1)}), 0u);
    EXPECT_EQ(Check({M(E::Member_Naturals), I(2)}), static_cast<u32>(MwParam_NullOrRange));

    // Fast buffer of strings.
    const CFastString third("third");
    // The two starting strings gain "third" at index 2. Removing index 0 moves it to index 1.
    EXPECT_EQ(Add({M(E::Member_Strings)}, &third), 0u);
    ASSERT_EQ(m_Example->m_Strings.GetCount(), 3u);
    EXPECT_STREQ(Read<CFastString>({M(E::Member_Strings), I(2)})->GetText(), "third");
    EXPECT_EQ(Sub({M(E::Member_Strings)}, &zero), 0u);
    EXPECT_EQ(m_Example->m_Strings.GetCount(), 2u);
    EXPECT_STREQ(m_Example->m_Strings[1].GetText(), "third");

    // Exact array of booleans.
    EXPECT_EQ(Sub({M(E::Member_Bools), I(1)}, &zero), 0u);
    EXPECT_EQ(m_Example->m_Bools[1], 0u);

    // Enumerating the elements from 1.
    struct SSeen
    {
        std::vector<std::string> m_Paths;
        // Records each visited path in its text form.
        static u32 Call(void* object, CMwMemberPath* path, u32)
        {
            CFastString text;
            path->ToText(text);
            static_cast<SSeen*>(object)->m_Paths.push_back(text.GetText());
            return 1;
        }
    } seen;
    CMwMemberPath in, out;
    Fill(in, {M(E::Member_Naturals)});
    const CMwMemberInfo* naturals = CMwMemberInfo::FromMemberId(E::Member_Naturals);
    // The last argument starts the enumeration at element 1. With two elements, only Naturals[1]
    // is visited.
    naturals->m_Param->ForEachSubMember(m_Example, &in, &out, &seen, &SSeen::Call, 0, 1);
    EXPECT_EQ(seen.m_Paths, std::vector<std::string>({"<*>/Naturals[1]"}));
}

TEST_F(MwExampleTest, NodeContainersByIndexAndIdentifier)
{
    // A counter of 3 gives the chain: first, owner, ownersOwner, and a fourth. first->m_Nods holds
    // owner then ownersOwner.
    CMwExample::SetCounter(3);
    CMwNodRef<CMwExample> first(new CMwExample);
    CMwExample* owner = static_cast<CMwExample*>(first->m_Owner);
    CMwExample* ownersOwner = static_cast<CMwExample*>(owner->m_Owner);
    owner->SetIdName("Near");
    ownersOwner->SetIdName("Far");
    ownersOwner->m_Nat = 31;

    const u32 five = 5;
    // Nods[1] is ownersOwner, so the path goes on into that node and sets its m_Nat.
    EXPECT_EQ(Set({M(E::Member_Nods), I(1), M(E::Member_Nat)}, &five, first.Get()), 0u);
    EXPECT_EQ(ownersOwner->m_Nat, 5u);
    // An identifier element picks the node whose name matches. A name that no element has answers
    // NullOrRange.
    Fill(m_Path, {M(E::Member_Nods), Id(MwId::CreateFromName("Far")), M(E::Member_Nat)});
    CMwValueHolder out;
    ASSERT_EQ(first->ParamGet(&m_Path, &out), 0u);
    EXPECT_EQ(out.m_Value, &ownersOwner->m_Nat);
    Fill(m_Path, {M(E::Member_Nods), Id(MwId::CreateFromName("Nobody")), M(E::Member_Nat)});
    EXPECT_EQ(first->ParamGet(&m_Path, &out), static_cast<u32>(MwParam_NullOrRange));

    // Node references chain: Owner, Owner, Nat.
    Fill(m_Path, {M(E::Member_Owner), M(E::Member_Owner), M(E::Member_Nat)});
    // The check advances the path's cursor, so it must be reset before the same path is walked
    // again.
    EXPECT_EQ(first->ParamCheckPath(&m_Path), 0u);
    m_Path.ResetCursor();
    ASSERT_EQ(first->ParamGet(&m_Path, &out), 0u);
    EXPECT_EQ(out.m_Value, &ownersOwner->m_Nat);

    // Appending and removing node pointers counts no references.
    const u32 refsBefore = m_Example->GetRefCount();
    Fill(m_Path, {M(E::Member_Nods)});
    EXPECT_EQ(first->ParamAdd(&m_Path, m_Example), 0u);
    ASSERT_EQ(first->m_Nods.GetCount(), 3u);
    EXPECT_EQ(m_Example->GetRefCount(), refsBefore);
    const u32 two = 2;
    m_Path.ResetCursor();
    EXPECT_EQ(first->ParamSub(&m_Path, &two), 0u);
    EXPECT_EQ(first->m_Nods.GetCount(), 2u);
    EXPECT_EQ(m_Example->GetRefCount(), refsBefore);

    // A null element with the path going on: 2.
    first->m_Nods[0] = nullptr;
    Fill(m_Path, {M(E::Member_Nods), I(0), M(E::Member_Nat)});
    EXPECT_EQ(first->ParamCheckPath(&m_Path), static_cast<u32>(MwParam_NullOrRange));
    // The cursor is reset again after the check, so Set walks from the start.
    m_Path.ResetCursor();
    EXPECT_EQ(first->ParamSet(&m_Path, &five), static_cast<u32>(MwParam_NullOrRange));
    // Restores the fixture's counter.
    CMwExample::SetCounter(-1000);
}

// ---------------------------------------------------------------------------
// Actions and procedures

TEST_F(MwExampleTest, ActionsShowTheirBox)
{
    // Both the field-backed action and the virtual one show the same box, once each.
    EXPECT_EQ(Set({M(E::Member_CalledAction)}, nullptr), 0u);
    EXPECT_EQ(Set({M(E::Member_Action)}, nullptr), 0u);
    EXPECT_EQ(m_Boxes, std::vector<std::string>({"MwExample: Called Action", "MwExample: Called Action"}));
}

// The nine arguments of Proc / VirtualProc, appended last first.
struct SProcArgs
{
    // Starting values of the nine arguments. ProceduresChangeTheirArguments checks how the
    // procedure changes them.
    u32 m_Bool = 1;
    u32 m_Natural = 4;
    s32 m_Integer = 4;
    f32 m_Real = 0.0f;
    CFastString m_String = CFastString("in");
    GmVec2 m_Vec2 = {1.0f, 2.0f};
    GmVec3 m_Vec3 = {1.0f, 2.0f, 3.0f};
    GmIso4 m_Iso4 = {};
    // Replacing this kind drops the boolean argument from the path, because no Bool-kind element
    // is left.
    u32 m_BoolKind = MwPathKind_ArgBool;

    // The arguments follow the member in reverse order: Iso4 first and the boolean last.
    std::vector<SElem> Path(u32 procId, CMwNod* nod)
    {
        return {M(procId),
                Arg(&m_Iso4, MwPathKind_ArgIso4),
                Arg(&m_Vec3, MwPathKind_ArgVec3),
                Arg(&m_Vec2, MwPathKind_ArgVec2),
                Arg(nod, MwPathKind_ArgNod),
                Arg(&m_String, MwPathKind_ArgString),
                Arg(&m_Real, MwPathKind_ArgReal),
                Arg(&m_Integer, MwPathKind_ArgInteger),
                Arg(&m_Natural, MwPathKind_ArgNatural),
                Arg(&m_Bool, m_BoolKind)};
    }
};

TEST_F(MwExampleTest, ProceduresChangeTheirArguments)
{
    // Iso4 starts as the identity, so its rotation diagonal can be checked afterwards.
    SProcArgs args;
    args.m_Iso4.SetIdentity();
    // Traced: natural 4 becomes 5, integer 4 becomes 3, and real 0 becomes about 1.7320508. The
    // string becomes "Proc Called", while Vec3 and Iso4 come back unchanged.
    EXPECT_EQ(Set(args.Path(E::Member_Proc, m_Example), nullptr), 0u);
    EXPECT_EQ(m_Boxes, std::vector<std::string>({"MwExample: Called Proc"}));
    EXPECT_EQ(args.m_Natural, 5u);
    EXPECT_EQ(args.m_Integer, 3);
    EXPECT_FLOAT_EQ(args.m_Real, 1.7320508f);
    EXPECT_STREQ(args.m_String.GetText(), "Proc Called");
    EXPECT_EQ(args.m_Vec3.z, 3.0f);
    EXPECT_EQ(args.m_Iso4.m_Rot.m[8], 1.0f);

    // Through the node, with a real of 3 and no boolean argument.
    SProcArgs other;
    other.m_Real = 3.0f;
    other.m_BoolKind = MwPathKind_ArgInteger;
    m_Boxes.clear();
    // With no node and no boolean argument, the virtual procedure shows no box. It still turns
    // real 3 into 9 and natural 4 into 5.
    EXPECT_EQ(Set(other.Path(E::Member_VirtualProc, nullptr), nullptr), 0u);
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_EQ(other.m_Real, 9.0f);
    EXPECT_EQ(other.m_Natural, 5u);

    // A procedure path without arguments does nothing to anything.
    EXPECT_EQ(Set({M(E::Member_Proc)}, nullptr), 0u);
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(MwExampleTest, EnumProcLogsAndStepsItsArgument)
{
    struct SCase
    {
        u32 m_Before;
        const char* m_Line;
        u32 m_After;
    };
    // Each case logs the value with grouping and then steps it: 2 becomes 0, 0 becomes 1, and 1234
    // becomes 1235.
    const SCase cases[] = {
        {2, "EnumProc : 2\r\n", 0}, {0, "EnumProc : 0\r\n", 1}, {1234, "EnumProc : 1 234\r\n", 1235}};
    for (const SCase& c : cases)
    {
        u32 value = c.m_Before;
        // The collector is cleared before each call, so LogText holds only that call's line.
        GetLog().GetCollector().Reset();
        EXPECT_EQ(Set({M(E::Member_EnumProc), Arg(&value, MwPathKind_ArgEnum)}, nullptr), 0u);
        EXPECT_EQ(LogText(), c.m_Line);
        EXPECT_EQ(value, c.m_After);
    }
    // Without its argument: nothing logged.
    GetLog().GetCollector().Reset();
    u32 value = 2;
    // A Natural-kind element is not the Enum argument that EnumProc takes, so nothing is logged
    // and the value stays 2.
    EXPECT_EQ(Set({M(E::Member_EnumProc), Arg(&value, MwPathKind_ArgNatural)}, nullptr), 0u);
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(value, 2u);
}

TEST_F(MwExampleTest, ProcedureArgumentDefaultsByNumber)
{
    CMwValueHolder out;
    // An index after a procedure reads that argument's default. Counting arguments from the
    // boolean, index 8 is Iso4, which defaults to the identity.
    ASSERT_EQ(Get({M(E::Member_Proc), I(8)}, out), 0u);
    const GmIso4* iso = static_cast<const GmIso4*>(out.m_Value);
    EXPECT_EQ(iso->m_Rot.m[4], 1.0f);
    EXPECT_EQ(iso->m_Trans.x, 0.0f);
    // Index 4 is the string argument, and it defaults to empty.
    ASSERT_EQ(Get({M(E::Member_Proc), I(4)}, out), 0u);
    EXPECT_TRUE(static_cast<const CFastString*>(out.m_Value)->IsEmpty());
    // An argument number past the nine is refused, out untouched.
    CMwValueHolder untouched;
    // The nine arguments are numbered 0 to 8, so 9 and 0xFFFFFFFF are refused. The holder keeps
    // its null value.
    EXPECT_EQ(Get({M(E::Member_Proc), I(9)}, untouched), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(Get({M(E::Member_Proc), I(0xFFFFFFFF)}, untouched), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(untouched.m_Value, nullptr);
}

// ---------------------------------------------------------------------------
// Node references: Script, Nod, Owner

// Only a script's main block can be the Script (the main block itself is the
// script layer's: tests/script/ holds the test that sets one).
TEST_F(MwExampleTest, ScriptRefusesOtherNodes)
{
    // A node that is not a script's main block is refused with NotFound. No reference is taken, so
    // the count stays 1.
    CMwNodRef<CMwNodReals> plain(new CMwNodReals);
    EXPECT_EQ(Set({M(E::Member_Script)}, plain.Get()), static_cast<u32>(MwParam_NotFound));
    EXPECT_EQ(m_Example->m_Script, nullptr);
    EXPECT_EQ(plain->GetRefCount(), 1u);
}

// A path that goes on through the unset Script answers 2.
TEST_F(MwExampleTest, PathsThroughANullScriptAnswerTwo)
{
    const CFastString name("x");
    const std::vector<SElem> through = {M(E::Member_Script), M(CMwNod::IdNameMemberId)};
    // The path stops at the null Script before reaching IdName. Every operation answers
    // NullOrRange, while checking Script alone succeeds.
    EXPECT_EQ(Set(through, &name), static_cast<u32>(MwParam_NullOrRange));
    CMwValueHolder out;
    EXPECT_EQ(Get(through, out), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(Add(through, &name), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(Check(through), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(Check({M(E::Member_Script)}), 0u);
    // The fixture's example has no owner, so a path through Owner fails in the same way.
    EXPECT_EQ(Set({M(E::Member_Owner), M(E::Member_Nat)}, &name), static_cast<u32>(MwParam_NullOrRange));
}

TEST_F(MwExampleTest, NodIsStoredWithAReference)
{
    // The test holds one reference, and storing the node in Nod adds a second.
    CMwNodReals* reals = new CMwNodReals;
    reals->AddRef();
    EXPECT_EQ(Set({M(E::Member_Nod)}, reals), 0u);
    EXPECT_EQ(reals->GetRefCount(), 2u);
    const f32 value = 2.5f;
    // A path through Nod reaches the stored node's own members.
    EXPECT_EQ(Set({M(E::Member_Nod), M(CMwNodReals::FirstMemberId)}, &value), 0u);
    EXPECT_EQ(reals->GetValue(), 2.5f);
    // Storing null releases the example's reference.
    EXPECT_EQ(Set({M(E::Member_Nod)}, nullptr), 0u);
    EXPECT_EQ(reals->GetRefCount(), 1u);
    // The node is stored again and the test's reference is dropped, so the example holds the last
    // one. TearDown's release of the example then frees both.
    EXPECT_EQ(Set({M(E::Member_Nod)}, reals), 0u);
    reals->Release(); // the example's reference keeps it; its destructor releases it
    EXPECT_EQ(reals->GetRefCount(), 1u);
}

// The destructor releases only the owner it made, not a node stored in Owner
// through a path (stored without a reference).
TEST_F(MwExampleTest, DestructorReleasesOnlyTheOwnerItMade)
{
    // A counter of 1 makes this example build exactly one owner.
    CMwExample::SetCounter(1);
    CMwExample* example = new CMwExample;
    example->AddRef();
    CMwNod* made = example->m_Owner;
    ASSERT_NE(made, nullptr);
    // The test takes its own reference, so the made owner is still alive to check after the
    // example is gone.
    made->AddRef();
    EXPECT_EQ(made->GetRefCount(), 2u);

    // Replacing Owner through a path neither takes a reference on m_Example nor releases the made
    // owner right away.
    EXPECT_EQ(Set({M(E::Member_Owner)}, m_Example, example), 0u);
    EXPECT_EQ(example->m_Owner, m_Example);
    EXPECT_EQ(m_Example->GetRefCount(), 1u); // no reference taken
    // The destructor releases the owner it made (2 down to 1) and leaves m_Example's count alone.
    // The test's own Release then frees the made owner.
    example->Release();
    EXPECT_EQ(m_Example->GetRefCount(), 1u); // and none dropped
    EXPECT_EQ(made->GetRefCount(), 1u);      // the made owner's reference is given back
    made->Release();
    CMwExample::SetCounter(-1000);
}

// ---------------------------------------------------------------------------
// The value nodes

TEST_F(MwExampleTest, NodRealsShareOneValue)
{
    CMwNodReals reals;
    // Index 0 is the inherited member, and indices 1 to 9 are the class's nine members.
    EXPECT_EQ(reals.GetMemberCount(), 10u);
    EXPECT_EQ(reals.GetMemberId(9), 0x0101E008u);
    const f32 value = 2.5f;
    // Setting any one of the nine members sets the single value that all nine read.
    EXPECT_EQ(Set({M(CMwNodReals::FirstMemberId + 2)}, &value, &reals), 0u);
    for (u32 k = 0; k < 9; ++k)
    {
        CMwValueHolder out;
        ASSERT_EQ(Get({M(CMwNodReals::FirstMemberId + k)}, out, &reals), 0u);
        EXPECT_EQ(*static_cast<const f32*>(out.m_Value), 2.5f) << k;
    }
    // Its other members go to CMwNod: IdName (no identifier) reads empty.
    CMwValueHolder out;
    // Members outside the class go to CMwNod. A node without an identifier reads an empty IdName.
    EXPECT_EQ(Get({M(CMwNod::IdNameMemberId)}, out, &reals), 0u);
    EXPECT_TRUE(static_cast<const CFastString*>(out.m_Value)->IsEmpty());
    // A member of another class is refused.
    EXPECT_EQ(Get({M(E::Member_Nat)}, out, &reals), static_cast<u32>(MwParam_NotFound));
}

TEST_F(MwExampleTest, NodRealStandsForAFloatAndRefusesWithoutOne)
{
    f32 held = 1.0f;
    // The node is bound to held. Its Real member reads and writes that float directly, so Get
    // returns held's address.
    CMwNodReal bound(&held);
    EXPECT_EQ(bound.GetMemberCount(), 2u);
    EXPECT_EQ(bound.GetMemberId(1), 0x0101D000u);
    const f32 value = 4.0f;
    EXPECT_EQ(Set({M(CMwNodReal::RealMemberId)}, &value, &bound), 0u);
    EXPECT_EQ(held, 4.0f);
    CMwValueHolder out;
    ASSERT_EQ(Get({M(CMwNodReal::RealMemberId)}, out, &bound), 0u);
    EXPECT_EQ(out.m_Value, &held);
    // A Real member on another node is refused.
    EXPECT_EQ(Get({M(CMwNodReal::RealMemberId)}, out), static_cast<u32>(MwParam_NotFound));
}

TEST_F(MwExampleTest, FactoryMadeNodRealRefusesReal)
{
    // A node made from its class id has no float bound. The reference taken here is dropped at the
    // end.
    CMwNod* made = NewNodFromClassId(0x0101D000);
    ASSERT_NE(made, nullptr);
    made->AddRef();
    const f32 value = 4.0f;
    CMwValueHolder out;
    // With nothing bound, Get and Set answer NullOrRange, and the holder stays null.
    EXPECT_EQ(Get({M(CMwNodReal::RealMemberId)}, out, made), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(out.m_Value, nullptr);
    EXPECT_EQ(Set({M(CMwNodReal::RealMemberId)}, &value, made), static_cast<u32>(MwParam_NullOrRange));
    // Add and remove never treat the pointer field as the float.
    Fill(m_Path, {M(CMwNodReal::RealMemberId)});
    // Add is refused with NotFound, and the binding is still null afterwards.
    EXPECT_EQ(made->ParamAdd(&m_Path, &value), static_cast<u32>(MwParam_NotFound));
    EXPECT_EQ(static_cast<CMwNodReal*>(made)->GetBound(), nullptr);
    made->Release();
}

TEST_F(MwExampleTest, NodNaturalsShowCounters)
{
    CMwNodNaturals naturals;
    EXPECT_EQ(naturals.GetMemberCount(), 10u);
    u32 counter = 40;
    // Member 0 is pointed at counter. Members 1 to 8 share one word.
    naturals.PointAt(0, &counter);
    const u32 seven = 7;
    // Setting member 2 sets the shared word, so members 1 to 8 all read 7.
    EXPECT_EQ(Set({M(CMwNodNaturals::FirstMemberId + 2)}, &seven, &naturals), 0u);
    EXPECT_EQ(naturals.GetSharedWord(), 7u);
    CMwValueHolder out;
    for (u32 k = 1; k < 9; ++k)
    {
        ASSERT_EQ(Get({M(CMwNodNaturals::FirstMemberId + k)}, out, &naturals), 0u);
        EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 7u) << k;
    }
    // Member 0 reads the pointed-at counter by address, and Set writes through to it.
    ASSERT_EQ(Get({M(CMwNodNaturals::FirstMemberId)}, out, &naturals), 0u);
    EXPECT_EQ(out.m_Value, &counter);
    const u32 one = 1;
    EXPECT_EQ(Set({M(CMwNodNaturals::FirstMemberId)}, &one, &naturals), 0u);
    EXPECT_EQ(counter, 1u);
    // Once its pointer is cleared, member 0 reads the shared word instead.
    naturals.PointAt(0, nullptr);
    ASSERT_EQ(Get({M(CMwNodNaturals::FirstMemberId)}, out, &naturals), 0u);
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 7u);
}
} // namespace
