// The container parameter types: append, remove and element access in the
// three forms, by index and by identifier, walking into node entries, the
// path check step (GetSubNod) and the enumeration of entries.
#include "foundation/param/MwParamContainer.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/FastBuffer.h"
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
#include <vector>

namespace
{

// A node with container members of several codes and all three forms, a Real
// to reach through node entries, and an identifier.
class CBoxNod : public CMwNod
{
    // The class id declared here is the base that Box adds each member's index to, so each
    // container member gets an id of its own while Real keeps ClassId itself.
    MW_DECLARE_CLASS(CBoxNod, 0x6A001000)
    MW_DECLARE_MEMBERS();

public:
    // Identifier selections (BoxIdOf) find an entry by comparing against what this returns, so
    // each fixture node's m_Id must be set before an identifier path is used.
    MwId* GetMwIdPtr() override { return &m_Id; }

    MwId m_Id;
    // Reached through node entries by paths ending at the Real member. SetUp gives m_A, m_B and
    // m_C the values 1, 2 and 3, so a read shows which node a path reached.
    f32 m_Real = 0.0f;
    CExactArray<u32> m_NatArray;
    CFastBuffer<u32> m_NatBuffer;
    // A bucket buffer keeps its elements in m_Elements, and that element count is separate from
    // the bucket table's count (SetBucketCount).
    CFastBucketBuffer<s32> m_IntBucket;
    CExactArray<CFastString> m_StrArray;
    CFastBuffer<CFastString> m_StrBuffer;
    CExactArray<CMwNod*> m_NodArray;
    CFastBuffer<CMwNod*> m_NodBuffer;
    CFastBucketBuffer<CMwNod*> m_NodBucket;
    CExactArray<GmVec3> m_Vec3Array;
    CExactArray<GmIso4> m_Iso4Array;
    CFastBuffer<GmVec2> m_Vec2Buffer;
};

} // namespace

// Registers CBoxNod with CMwNod as its parent. SetUp calls CMwClassInfo::InitAll before any test
// uses class or member lookups.
MW_REGISTER_CLASS(CBoxNod, CMwNod)

namespace
{
// Code is the container type code, which is base plus form as the first test checks: 1 is an exact
// array, 2 a fast buffer and 3 a bucket buffer. For example, 28 for NatArray and 29 for NatBuffer
// differ only in form. The same codes go to MwParamFromTypeCode later. Only the node containers
// pass elemClass.
template <u32 Code, class FieldRef>
constexpr CMwMemberInfoContainer Box(u32 index, const char* name, const FieldRef& field,
                                     const CMwClassInfo* elemClass = nullptr)
{
    // The member id is ClassId plus index, so indices 1 to 11 here never collide with Real, which
    // uses ClassId unchanged.
    return MwMemberContainer(Code, CBoxNod::ClassId + index, name, field, name, 0x0F, MwToolFlags_Default,
                             0x0F, "Elem", elemClass);
}
} // namespace

struct CBoxNod::SMwMembers
{
    static inline CMwMemberInfo Real =
        MwMemberValue(EMwType_Real, ClassId, "Real", MW_FIELD(CBoxNod, m_Real), "Real", 0x03);
    static inline CMwMemberInfoContainer NatArray = Box<28>(1, "NatArray", MW_FIELD(CBoxNod, m_NatArray));
    static inline CMwMemberInfoContainer NatBuffer = Box<29>(2, "NatBuffer", MW_FIELD(CBoxNod, m_NatBuffer));
    static inline CMwMemberInfoContainer IntBucket = Box<17>(3, "IntBucket", MW_FIELD(CBoxNod, m_IntBucket));
    static inline CMwMemberInfoContainer StrArray = Box<42>(4, "StrArray", MW_FIELD(CBoxNod, m_StrArray));
    static inline CMwMemberInfoContainer StrBuffer = Box<43>(5, "StrBuffer", MW_FIELD(CBoxNod, m_StrBuffer));
    static inline CMwMemberInfoContainer NodArray =
        Box<6>(6, "NodArray", MW_FIELD(CBoxNod, m_NodArray), &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoContainer NodBuffer =
        Box<7>(7, "NodBuffer", MW_FIELD(CBoxNod, m_NodBuffer), &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoContainer NodBucket =
        Box<8>(8, "NodBucket", MW_FIELD(CBoxNod, m_NodBucket), &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoContainer Vec3Array = Box<50>(9, "Vec3Array", MW_FIELD(CBoxNod, m_Vec3Array));
    static inline CMwMemberInfoContainer Iso4Array = Box<20>(10, "Iso4Array", MW_FIELD(CBoxNod, m_Iso4Array));
    static inline CMwMemberInfoContainer Vec2Buffer =
        Box<47>(11, "Vec2Buffer", MW_FIELD(CBoxNod, m_Vec2Buffer));
    // MW_REGISTER_MEMBERS receives this list. The tests reach members through these static objects
    // by address, in BoxMem, not through lookup.
    static inline CMwMemberInfo* Table[] = {&Real,      &NatArray,  &NatBuffer, &IntBucket,
                                            &StrArray,  &StrBuffer, &NodArray,  &NodBuffer,
                                            &NodBucket, &Vec3Array, &Iso4Array, &Vec2Buffer};
};
MW_REGISTER_MEMBERS(CBoxNod, CBoxNod::SMwMembers::Table)

namespace
{
using BoxMembers = CBoxNod::SMwMembers;

// One path element: m_Value is a member info's address, an index or an identifier's value, and
// m_Kind says which one it is.
struct SBoxElem
{
    uptr m_Value;
    u32 m_Kind;
};
// The path names a member by the address of its CMwMemberInfo object. The enumeration test checks
// that the same address comes back in the output path.
SBoxElem BoxMem(const CMwMemberInfo& member)
{
    return {reinterpret_cast<uptr>(&member), MwPathKind_Member};
}
// The raw index. 0xFFFFFFFF serves as -1 for the range checks and as the length selector after a
// vector entry.
SBoxElem BoxIdx(u32 index)
{
    return {index, MwPathKind_Index};
}
SBoxElem BoxIdOf(MwId id)
{
    return {id.GetValue(), MwPathKind_Id};
}

// A path given in reading order, cursor on its first element.
class CBoxPath : public CMwMemberPath
{
public:
    // The path is sized to the element count and filled in the given order. Calls move the cursor
    // along the path, so each test calls ResetCursor before reusing a path.
    CBoxPath(std::initializer_list<SBoxElem> elements) : CMwMemberPath(static_cast<u32>(elements.size()))
    {
        for (const SBoxElem& e : elements)
            Append(e.m_Value, e.m_Kind);
        ResetCursor();
    }
};

// Copies the elements out so that EXPECT_EQ can compare the whole contents against a vector
// literal.
std::vector<u32> Values(const CExactArray<u32>& a)
{
    return std::vector<u32>(a.begin(), a.end());
}
std::vector<u32> Values(const CFastBuffer<u32>& a)
{
    return std::vector<u32>(a.begin(), a.end());
}

// gtest builds a new fixture for each test, so m_Box's containers start empty every time. m_A, m_B
// and m_C serve only as entries placed into them.
class MwParamContainerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration must be done before any Param call looks up members or class ids.
        CMwClassInfo::InitAll();
        // After this, each count is 1, which lets NodeEntriesArePlainPointers show that adding,
        // setting and removing entries leave the counts at 1.
        for (CBoxNod* n : {&m_A, &m_B, &m_C})
            n->AddRef(); // held by the test: entries never own them
        // Each node gets a different identifier so that a BoxIdOf selection matches exactly one
        // entry.
        m_A.m_Id = MwId::CreateFromName("BoxA");
        m_B.m_Id = MwId::CreateFromName("BoxB");
        m_C.m_Id = MwId::CreateFromName("BoxC");
        m_A.m_Real = 1.0f;
        m_B.m_Real = 2.0f;
        m_C.m_Real = 3.0f;
    }

    CBoxNod m_Box;
    CBoxNod m_A;
    CBoxNod m_B;
    CBoxNod m_C;
};

// ---------------------------------------------------------------------------

TEST_F(MwParamContainerTest, EachCodeAnswersItsFormAndHasNoTextForm)
{
    // For each base code, forms 1 to 3 give code = base + form, and the checks below expect
    // exactly one form predicate to be true per code.
    for (u32 base : g_MwContainerBaseCodes)
    {
        for (u32 form = 1; form <= 3; ++form)
        {
            const u32 code = base + form;
            SCOPED_TRACE(code);
            CMwParam* type = MwParamFromTypeCode(code);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->IsExactArray(), form == 1);
            EXPECT_EQ(type->IsFastBuffer(), form == 2);
            EXPECT_EQ(type->IsBucketBuffer(), form == 3);
            EXPECT_FALSE(type->HasToText());
            EXPECT_FALSE(type->HasFromText());
            // All container codes report the same class id, so the three forms are told apart only
            // by the predicates above.
            EXPECT_EQ(type->GetClassId(), 0x01006000u);
            EXPECT_TRUE(type->IsKindOf(0x01006000));
            EXPECT_TRUE(type->IsKindOf(0x01001000));
            EXPECT_FALSE(type->IsKindOf(0x01007000));

            u32 a = 0;
            u32 b = 0;
            // ReservedPair writes 1 and 2 through its two pointers and returns the first pointer.
            EXPECT_EQ(type->ReservedPair(&a, &b), &a);
            EXPECT_EQ(a, 1u);
            EXPECT_EQ(b, 2u);

            CFastString text("kept");
            const u32 value = 5;
            u32 format = 0;
            // No text form exists, so ToText leaves "kept" as it was and FromText leaves the
            // holder's value null.
            type->ToText(text, &value, nullptr, &format);
            EXPECT_STREQ(text.GetText(), "kept");
            CMwValueHolder out;
            type->FromText(&out, CFastString("12"), nullptr, &format);
            EXPECT_EQ(out.m_Value, nullptr);
        }
    }
}

TEST_F(MwParamContainerTest, NaturalExactArrayAppendsAndRemovesToExactSize)
{
    // The array starts as {5, 7}, and 0 is the success result in every call below.
    m_Box.m_NatArray.SetCount(2);
    m_Box.m_NatArray[0] = 5;
    m_Box.m_NatArray[1] = 7;

    CBoxPath at{BoxMem(BoxMembers::NatArray)};
    const u32 nine = 9;
    // A path that ends at the container appends the value, which gives {5, 7, 9}.
    EXPECT_EQ(m_Box.ParamAdd(&at, &nine), 0u);
    EXPECT_EQ(Values(m_Box.m_NatArray), (std::vector<u32>{5, 7, 9}));

    const u32 zero = 0;
    at.ResetCursor();
    // At the container, ParamSub's value is the index to remove. Index 0 drops 5 and leaves {7,
    // 9}, keeping the order.
    EXPECT_EQ(m_Box.ParamSub(&at, &zero), 0u);
    EXPECT_EQ(Values(m_Box.m_NatArray), (std::vector<u32>{7, 9}));
    // Two more removals empty the array. The exact-size array then holds no block at all, so
    // GetData is null.
    for (int i = 0; i < 2; ++i)
    {
        at.ResetCursor();
        EXPECT_EQ(m_Box.ParamSub(&at, &zero), 0u);
    }
    EXPECT_EQ(m_Box.m_NatArray.GetCount(), 0u);
    EXPECT_EQ(m_Box.m_NatArray.GetData(), nullptr);

    // Removing from the empty array is refused.
    at.ResetCursor();
    // 2 is the refusal result: index 0 is not below the count of 0.
    EXPECT_EQ(m_Box.ParamSub(&at, &zero), 2u);
    EXPECT_EQ(m_Box.m_NatArray.GetCount(), 0u);
}

TEST_F(MwParamContainerTest, FastBufferGrowsByHalfAndRemovalKeepsTheBlock)
{
    CBoxPath at{BoxMem(BoxMembers::NatBuffer)};
    const u32 value = 1;
    struct SCase
    {
        u32 m_Count;
        u32 m_CapacityAfter;
    };
    // Each case starts full at its capacity, so the add must grow. The new capacity is count +
    // count / 2: 2 becomes 3, and 4 becomes 6.
    for (const SCase& c : {SCase{2, 3}, SCase{4, 6}})
    {
        m_Box.m_NatBuffer.Clear();
        m_Box.m_NatBuffer.Reserve(c.m_Count);
        m_Box.m_NatBuffer.SetCount(c.m_Count);
        ASSERT_EQ(m_Box.m_NatBuffer.GetCapacity(), c.m_Count);
        at.ResetCursor();
        EXPECT_EQ(m_Box.ParamAdd(&at, &value), 0u);
        EXPECT_EQ(m_Box.m_NatBuffer.GetCount(), c.m_Count + 1);
        EXPECT_EQ(m_Box.m_NatBuffer.GetCapacity(), c.m_CapacityAfter);
        EXPECT_EQ(m_Box.m_NatBuffer[c.m_Count], 1u);
    }

    m_Box.m_NatBuffer.Clear();
    for (u32 v : {10u, 20u, 30u})
        m_Box.m_NatBuffer.Add(v);
    // The capacity is taken before the removal to show that removing keeps the same block.
    const u32 capacity = m_Box.m_NatBuffer.GetCapacity();
    const u32 one = 1;
    at.ResetCursor();
    // Removing index 1 from {10, 20, 30} leaves {10, 30}, closing the gap in order.
    EXPECT_EQ(m_Box.ParamSub(&at, &one), 0u);
    EXPECT_EQ(Values(m_Box.m_NatBuffer), (std::vector<u32>{10, 30}));
    EXPECT_EQ(m_Box.m_NatBuffer.GetCapacity(), capacity);

    // An index at the count is refused.
    const u32 two = 2;
    at.ResetCursor();
    // Index 2 equals the count of 2, so it is refused and the contents stay as they were.
    EXPECT_EQ(m_Box.ParamSub(&at, &two), 2u);
    EXPECT_EQ(Values(m_Box.m_NatBuffer), (std::vector<u32>{10, 30}));
}

TEST_F(MwParamContainerTest, BucketBufferChangesElementsInPlaceOnly)
{
    // The buffer has three buckets but only two elements: 4 in bucket 0 and 6 in bucket 1.
    m_Box.m_IntBucket.SetBucketCount(3);
    m_Box.m_IntBucket.AddToBucket(4, 0);
    m_Box.m_IntBucket.AddToBucket(6, 1);

    CMwValueHolder out;
    CBoxPath at{BoxMem(BoxMembers::IntBucket)};
    // Reading the container itself gives the container's own address.
    EXPECT_EQ(m_Box.ParamGet(&at, &out), 0u);
    EXPECT_EQ(out.m_Value, &m_Box.m_IntBucket);

    const s32 two = 2;
    const u32 index0 = 0;
    // Op 0 sets, 1 adds and 2 removes on the container as a whole. Each one answers 0, yet the
    // count check below shows nothing was added or removed.
    for (int op = 0; op < 3; ++op)
    {
        at.ResetCursor();
        const u32 result = op == 0 ? m_Box.ParamSet(&at, &two)
                                   : (op == 1 ? m_Box.ParamAdd(&at, &two) : m_Box.ParamSub(&at, &index0));
        EXPECT_EQ(result, 0u);
    }
    ASSERT_EQ(m_Box.m_IntBucket.GetCount(), 2u);

    CBoxPath element{BoxMem(BoxMembers::IntBucket), BoxIdx(1)};
    // On an element path, ParamAdd adds arithmetically: 6 + 2 = 8 in element 1, and element 0
    // stays 4.
    EXPECT_EQ(m_Box.ParamAdd(&element, &two), 0u);
    EXPECT_EQ(m_Box.m_IntBucket.m_Elements[1], 8);
    EXPECT_EQ(m_Box.m_IntBucket.m_Elements[0], 4);
    const s32 minusOne = -1;
    CBoxPath first{BoxMem(BoxMembers::IntBucket), BoxIdx(0)};
    EXPECT_EQ(m_Box.ParamSet(&first, &minusOne), 0u);
    EXPECT_EQ(m_Box.m_IntBucket.m_Elements[0], -1);
    first.ResetCursor();
    EXPECT_EQ(m_Box.ParamGet(&first, &out), 0u);
    // Reading an element gives its address inside m_Elements, not a copy.
    EXPECT_EQ(out.m_Value, &m_Box.m_IntBucket.m_Elements[0]);

    // The count compared is the element store's (2), not the bucket table's (3).
    CBoxPath past{BoxMem(BoxMembers::IntBucket), BoxIdx(2)};
    // Index 2 is refused although the bucket table has three buckets.
    EXPECT_EQ(m_Box.ParamAdd(&past, &two), 2u);
    past.ResetCursor();
    CMwNod* sub = &m_A;
    // The path check step refuses the same index and clears sub, even though it held &m_A before
    // the call.
    EXPECT_EQ(MwParamFromTypeCode(17)->GetSubNod(&m_Box, &past, &sub), 2u);
    EXPECT_EQ(sub, nullptr);
}

TEST_F(MwParamContainerTest, NodeEntriesArePlainPointers)
{
    CBoxPath at{BoxMem(BoxMembers::NodBuffer)};
    // For node containers the value argument is the node itself, not the address of a pointer
    // variable.
    EXPECT_EQ(m_Box.ParamAdd(&at, &m_A), 0u);
    at.ResetCursor();
    EXPECT_EQ(m_Box.ParamAdd(&at, &m_B), 0u);
    ASSERT_EQ(m_Box.m_NodBuffer.GetCount(), 2u);
    EXPECT_EQ(m_Box.m_NodBuffer[0], &m_A);
    // The count stays at the fixture's 1, so the entry took no reference.
    EXPECT_EQ(m_A.GetRefCount(), 1u);

    CBoxPath first{BoxMem(BoxMembers::NodBuffer), BoxIdx(0)};
    // Setting entry 0 replaces m_A with m_C, and neither count changes.
    EXPECT_EQ(m_Box.ParamSet(&first, &m_C), 0u);
    EXPECT_EQ(m_Box.m_NodBuffer[0], &m_C);
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_C.GetRefCount(), 1u);

    const u32 zero = 0;
    at.ResetCursor();
    // Index 0 now holds m_C; removing it leaves only m_B, without releasing m_C.
    EXPECT_EQ(m_Box.ParamSub(&at, &zero), 0u);
    ASSERT_EQ(m_Box.m_NodBuffer.GetCount(), 1u);
    EXPECT_EQ(m_Box.m_NodBuffer[0], &m_B);
    EXPECT_EQ(m_C.GetRefCount(), 1u);

    // Reading the entry alone gives the pointer itself.
    CMwValueHolder out;
    CBoxPath read{BoxMem(BoxMembers::NodBuffer), BoxIdx(0)};
    // A path that ends at a node entry reads the node's address.
    EXPECT_EQ(m_Box.ParamGet(&read, &out), 0u);
    EXPECT_EQ(out.m_Value, &m_B);
}

TEST_F(MwParamContainerTest, NodeEntriesAreReachedByIndexOrIdentifier)
{
    m_Box.m_NodArray.SetCount(3);
    m_Box.m_NodArray[0] = &m_A;
    m_Box.m_NodArray[1] = &m_B;
    m_Box.m_NodArray[2] = &m_C;

    CMwValueHolder out;
    // The path goes member, then index 1 (m_B), then Real inside m_B, so the result is the address
    // of m_B's field.
    CBoxPath byIndex{BoxMem(BoxMembers::NodArray), BoxIdx(1), BoxMem(BoxMembers::Real)};
    EXPECT_EQ(m_Box.ParamGet(&byIndex, &out), 0u);
    EXPECT_EQ(out.m_Value, &m_B.m_Real);
    // Selecting by m_B's identifier reaches the same node as index 1.
    CBoxPath byId{BoxMem(BoxMembers::NodArray), BoxIdOf(m_B.m_Id), BoxMem(BoxMembers::Real)};
    EXPECT_EQ(m_Box.ParamGet(&byId, &out), 0u);
    EXPECT_EQ(out.m_Value, &m_B.m_Real);

    // Assigning, adding and removing go on into the selected node.
    const f32 half = 0.5f;
    CBoxPath setC{BoxMem(BoxMembers::NodArray), BoxIdOf(m_C.m_Id), BoxMem(BoxMembers::Real)};
    EXPECT_EQ(m_Box.ParamSet(&setC, &half), 0u);
    EXPECT_EQ(m_C.m_Real, 0.5f);
    byIndex.ResetCursor();
    // Add and Sub on a path ending at a Real work on the value: 2.0 + 0.5 = 2.5, then back to 2.0.
    // Sub removes by index only when the path ends at a container.
    EXPECT_EQ(m_Box.ParamAdd(&byIndex, &half), 0u);
    EXPECT_EQ(m_B.m_Real, 2.5f);
    byIndex.ResetCursor();
    EXPECT_EQ(m_Box.ParamSub(&byIndex, &half), 0u);
    EXPECT_EQ(m_B.m_Real, 2.0f);

    // An identifier no entry carries: 2, out untouched, nothing changed.
    const int marker = 0;
    // The marker shows whether a refused call wrote to the holder.
    out.m_Value = &marker;
    CBoxPath unknown{BoxMem(BoxMembers::NodArray), BoxIdOf(MwId::CreateFromName("Nobody")),
                     BoxMem(BoxMembers::Real)};
    EXPECT_EQ(m_Box.ParamGet(&unknown, &out), 2u);
    EXPECT_EQ(out.m_Value, &marker);
    unknown.ResetCursor();
    EXPECT_EQ(m_Box.ParamSet(&unknown, &half), 2u);
    // m_A's Real is still 1.0, so the unmatched identifier did not fall back to some other entry.
    EXPECT_EQ(m_A.m_Real, 1.0f);
}

// A path that goes on through a null entry answers 2 and changes nothing; a
// path that ends at the null entry reads it as null.
TEST_F(MwParamContainerTest, NullNodeEntryStopsThePath)
{
    m_Box.m_NodArray.SetCount(2);
    // Entry 0 is null and entry 1 is a real node, so a refusal can't come from a short array.
    m_Box.m_NodArray[0] = nullptr;
    m_Box.m_NodArray[1] = &m_A;
    const f32 value = 9.0f;

    CMwValueHolder out;
    CBoxPath ends{BoxMem(BoxMembers::NodArray), BoxIdx(0)};
    // Ending at the null entry is allowed and reads the null itself.
    EXPECT_EQ(m_Box.ParamGet(&ends, &out), 0u);
    EXPECT_EQ(out.m_Value, nullptr);

    CBoxPath through{BoxMem(BoxMembers::NodArray), BoxIdx(0), BoxMem(BoxMembers::Real)};
    // Going on past the null entry is refused by each of the four operations with 2.
    EXPECT_EQ(m_Box.ParamGet(&through, &out), 2u);
    through.ResetCursor();
    EXPECT_EQ(m_Box.ParamSet(&through, &value), 2u);
    through.ResetCursor();
    EXPECT_EQ(m_Box.ParamAdd(&through, &value), 2u);
    through.ResetCursor();
    EXPECT_EQ(m_Box.ParamSub(&through, &value), 2u);
    // The entry stays null and m_A's Real stays 1.0, so no refused call changed anything.
    EXPECT_EQ(m_Box.m_NodArray[0], nullptr);
    EXPECT_EQ(m_A.m_Real, 1.0f);
}

// Bad selections answer 2 (an index at or past the count, -1, an identifier on
// a container of values) or 1 (an element of another kind), and change nothing.
TEST_F(MwParamContainerTest, BadSelectionsAreRefusedWithoutChange)
{
    m_Box.m_NatArray.SetCount(2);
    m_Box.m_NatArray[0] = 5;
    m_Box.m_NatArray[1] = 7;
    m_Box.m_NatBuffer.Add(5);
    m_Box.m_NatBuffer.Add(7);
    m_Box.m_NodBuffer.Add(&m_A);

    struct SCase
    {
        const CMwMemberInfo* m_Member;
        SBoxElem m_Select;
        u32 m_Expected;
    };
    // The cases are: an index at the count, -1, an identifier on a value container (even one that
    // belongs to a real node), an index past a one-entry node buffer, and a member where an
    // element was expected. The last kind answers 1, the others 2.
    const SCase cases[] = {
        {&BoxMembers::NatArray, BoxIdx(2), 2},
        {&BoxMembers::NatArray, BoxIdx(0xFFFFFFFF), 2},
        {&BoxMembers::NatBuffer, BoxIdx(2), 2},
        {&BoxMembers::NatArray, BoxIdOf(MwId(5)), 2},
        {&BoxMembers::NatBuffer, BoxIdOf(m_A.m_Id), 2},
        {&BoxMembers::NodBuffer, BoxIdx(1), 2},
        {&BoxMembers::NatArray, BoxMem(BoxMembers::Real), 1},
        {&BoxMembers::NodBuffer, BoxMem(BoxMembers::Real), 1},
    };
    const u32 three = 3;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_Member->m_Name << " kind " << c.m_Select.m_Kind << " value "
                                        << c.m_Select.m_Value);
        CBoxPath path{BoxMem(*c.m_Member), c.m_Select};
        const int marker = 0;
        CMwValueHolder out;
        out.m_Value = &marker;
        EXPECT_EQ(m_Box.ParamGet(&path, &out), c.m_Expected);
        EXPECT_EQ(out.m_Value, &marker);
        path.ResetCursor();
        // The node buffer's case passes m_B as the node value, and the value cases pass the
        // address of three.
        EXPECT_EQ(m_Box.ParamSet(&path, c.m_Member == &BoxMembers::NodBuffer ? static_cast<const void*>(&m_B)
                                                                             : &three),
                  c.m_Expected);
        path.ResetCursor();
        EXPECT_EQ(m_Box.ParamAdd(&path, &three), c.m_Expected);
        path.ResetCursor();
        // Here three is an index for the removal, and far past every count.
        EXPECT_EQ(m_Box.ParamSub(&path, &three), c.m_Expected);
    }
    // After every case, the contents are exactly as seeded.
    EXPECT_EQ(Values(m_Box.m_NatArray), (std::vector<u32>{5, 7}));
    EXPECT_EQ(Values(m_Box.m_NatBuffer), (std::vector<u32>{5, 7}));
    ASSERT_EQ(m_Box.m_NodBuffer.GetCount(), 1u);
    EXPECT_EQ(m_Box.m_NodBuffer[0], &m_A);
}

TEST_F(MwParamContainerTest, Vec3EntriesWorkOnComponentsAndLength)
{
    m_Box.m_Vec3Array.SetCount(1);
    m_Box.m_Vec3Array[0].Set(3.0f, 4.0f, 0.0f);

    CMwValueHolder out;
    // The third element, 0xFFFFFFFF, selects the vector's length: (3, 4, 0) has length 5.
    CBoxPath length{BoxMem(BoxMembers::Vec3Array), BoxIdx(0), BoxIdx(0xFFFFFFFF)};
    EXPECT_EQ(m_Box.ParamGet(&length, &out), 0u);
    EXPECT_EQ(*static_cast<const f32*>(out.m_Value), 5.0f);
    // The length is computed into the holder's own m_Scratch, so out.m_Value is only good while
    // the holder lives and is not rewritten.
    EXPECT_EQ(out.m_Value, static_cast<const void*>(out.m_Scratch));

    CBoxPath y{BoxMem(BoxMembers::Vec3Array), BoxIdx(0), BoxIdx(1)};
    EXPECT_EQ(m_Box.ParamGet(&y, &out), 0u);
    // Component 1 is y, and the read gives its address inside the array entry.
    EXPECT_EQ(out.m_Value, &m_Box.m_Vec3Array[0].y);

    const f32 one = 1.0f;
    CBoxPath x{BoxMem(BoxMembers::Vec3Array), BoxIdx(0), BoxIdx(0)};
    // Adding to component 0 changes x from 3 to 4.
    EXPECT_EQ(m_Box.ParamAdd(&x, &one), 0u);
    EXPECT_EQ(m_Box.m_Vec3Array[0].x, 4.0f);

    m_Box.m_Vec3Array[0].Set(3.0f, 4.0f, 0.0f);
    GmVec3 ones;
    ones.Set(1.0f, 1.0f, 1.0f);
    CBoxPath whole{BoxMem(BoxMembers::Vec3Array), BoxIdx(0)};
    // A path ending at the entry subtracts the whole vector: (3, 4, 0) - (1, 1, 1) = (2, 3, -1).
    EXPECT_EQ(m_Box.ParamSub(&whole, &ones), 0u);
    EXPECT_EQ(m_Box.m_Vec3Array[0].x, 2.0f);
    EXPECT_EQ(m_Box.m_Vec3Array[0].y, 3.0f);
    EXPECT_EQ(m_Box.m_Vec3Array[0].z, -1.0f);

    // The length is read only; a component past z does not exist: the entry
    // behaves as a Vec3 member does, refusing both and changing nothing.
    length.ResetCursor();
    // The length can't be set, and component 3 is past z, so both answer 2.
    EXPECT_EQ(m_Box.ParamSet(&length, &one), 2u);
    CBoxPath past{BoxMem(BoxMembers::Vec3Array), BoxIdx(0), BoxIdx(3)};
    EXPECT_EQ(m_Box.ParamAdd(&past, &one), 2u);
    EXPECT_EQ(m_Box.m_Vec3Array[0].x, 2.0f);
    EXPECT_EQ(m_Box.m_Vec3Array[0].y, 3.0f);
    EXPECT_EQ(m_Box.m_Vec3Array[0].z, -1.0f);

    // A Vec2 fast buffer appends whole values and reaches components too.
    GmVec2 v;
    v.Set(6.0f, 8.0f);
    CBoxPath at{BoxMem(BoxMembers::Vec2Buffer)};
    // A Vec2 is appended whole. Its length through the same selector is 10, from (6, 8).
    EXPECT_EQ(m_Box.ParamAdd(&at, &v), 0u);
    CBoxPath len2{BoxMem(BoxMembers::Vec2Buffer), BoxIdx(0), BoxIdx(0xFFFFFFFF)};
    EXPECT_EQ(m_Box.ParamGet(&len2, &out), 0u);
    EXPECT_EQ(*static_cast<const f32*>(out.m_Value), 10.0f);
}

TEST_F(MwParamContainerTest, StringEntriesAppendAndRemoveInOrder)
{
    m_Box.m_StrArray.SetCount(1);
    m_Box.m_StrArray[0] = "ab";

    CBoxPath first{BoxMem(BoxMembers::StrArray), BoxIdx(0)};
    const CFastString cd("cd");
    // Add on a string entry appends text: "ab" + "cd" gives "abcd" without adding an entry.
    EXPECT_EQ(m_Box.ParamAdd(&first, &cd), 0u);
    CBoxPath at{BoxMem(BoxMembers::StrArray)};
    const CFastString x("x");
    // Add on the container appends a new entry "x" after the changed one.
    EXPECT_EQ(m_Box.ParamAdd(&at, &x), 0u);
    ASSERT_EQ(m_Box.m_StrArray.GetCount(), 2u);
    EXPECT_STREQ(m_Box.m_StrArray[0].GetText(), "abcd");
    EXPECT_STREQ(m_Box.m_StrArray[1].GetText(), "x");

    first.ResetCursor();
    const CFastString other("zz");
    // Sub on a string entry answers 0 but leaves the text as it was.
    EXPECT_EQ(m_Box.ParamSub(&first, &other), 0u);
    EXPECT_STREQ(m_Box.m_StrArray[0].GetText(), "abcd");

    // Removal from the middle of a fast buffer of strings keeps the order.
    CBoxPath buffer{BoxMem(BoxMembers::StrBuffer)};
    for (const char* text : {"one", "two", "three"})
    {
        const CFastString s(text);
        buffer.ResetCursor();
        EXPECT_EQ(m_Box.ParamAdd(&buffer, &s), 0u);
    }
    const u32 one = 1;
    buffer.ResetCursor();
    // Removing index 1 from "one", "two", "three" leaves "one", "three".
    EXPECT_EQ(m_Box.ParamSub(&buffer, &one), 0u);
    ASSERT_EQ(m_Box.m_StrBuffer.GetCount(), 2u);
    EXPECT_STREQ(m_Box.m_StrBuffer[0].GetText(), "one");
    EXPECT_STREQ(m_Box.m_StrBuffer[1].GetText(), "three");
}

TEST_F(MwParamContainerTest, ExactArrayAppendKeepsTheOldElementsInFront)
{
    // Each entry's x translation equals its index, so a reordering or a lost entry would show up.
    m_Box.m_Iso4Array.SetCount(4);
    for (u32 i = 0; i < 4; ++i)
    {
        m_Box.m_Iso4Array[i].SetIdentity();
        m_Box.m_Iso4Array[i].SetTranslation(static_cast<f32>(i), 0.0f, 0.0f);
    }
    GmIso4 added;
    added.SetIdentity();
    added.SetTranslation(0.0f, 7.0f, 0.0f);
    CBoxPath at{BoxMem(BoxMembers::Iso4Array)};
    // Appending grows the array from 4 to 5. The old entries keep their places, and the new one is
    // bytewise equal to the value passed.
    EXPECT_EQ(m_Box.ParamAdd(&at, &added), 0u);
    ASSERT_EQ(m_Box.m_Iso4Array.GetCount(), 5u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m_Box.m_Iso4Array[i].m_Trans.x, static_cast<f32>(i));
    EXPECT_EQ(std::memcmp(&m_Box.m_Iso4Array[4], &added, sizeof(GmIso4)), 0);
}

// ---------------------------------------------------------------------------
// The path check step.

TEST_F(MwParamContainerTest, GetSubNodGivesTheSelectedNode)
{
    m_Box.m_NodBuffer.Add(&m_A);
    m_Box.m_NodBuffer.Add(&m_B);
    m_Box.m_NodBuffer.Add(&m_C);
    // Code 7 is the fast buffer of nodes, the same code that Box gave to NodBuffer.
    CMwParam* type = MwParamFromTypeCode(7);

    CBoxPath path{BoxMem(BoxMembers::NodBuffer), BoxIdx(1), BoxMem(BoxMembers::Real)};
    CMwNod* sub = nullptr;
    // GetSubNod uses up the member and the index, and gives the selected node in sub.
    EXPECT_EQ(type->GetSubNod(&m_Box, &path, &sub), 0u);
    EXPECT_EQ(sub, &m_B);
    EXPECT_EQ(path.GetCursor(), 0); // the check goes on in that node, at Real
    path.ResetCursor();
    // The full check walks into m_B and accepts Real there.
    EXPECT_EQ(m_Box.ParamCheckPath(&path), 0u);

    CBoxPath byId{BoxMem(BoxMembers::NodBuffer), BoxIdOf(m_C.m_Id)};
    EXPECT_EQ(type->GetSubNod(&m_Box, &byId, &sub), 0u);
    EXPECT_EQ(sub, &m_C);

    // 3 equals the count and 0xFFFFFFFF is -1. Both are refused, sub is cleared to null, and the
    // full check refuses too.
    for (u32 bad : {3u, 0xFFFFFFFFu})
    {
        CBoxPath past{BoxMem(BoxMembers::NodBuffer), BoxIdx(bad), BoxMem(BoxMembers::Real)};
        sub = &m_A;
        EXPECT_EQ(type->GetSubNod(&m_Box, &past, &sub), 2u) << bad;
        EXPECT_EQ(sub, nullptr);
        past.ResetCursor();
        EXPECT_EQ(m_Box.ParamCheckPath(&past), 2u);
    }
    CBoxPath unknown{BoxMem(BoxMembers::NodBuffer), BoxIdOf(MwId::CreateFromName("Nobody"))};
    // An identifier that no entry carries is refused in the same way as a bad index.
    EXPECT_EQ(type->GetSubNod(&m_Box, &unknown, &sub), 2u);
}

TEST_F(MwParamContainerTest, GetSubNodOnNullEntriesValuesAndTheContainerItself)
{
    m_Box.m_NodArray.SetCount(1);
    m_Box.m_NodArray[0] = nullptr;
    CMwParam* nodArray = MwParamFromTypeCode(6);
    CMwNod* sub = &m_A;

    CBoxPath ends{BoxMem(BoxMembers::NodArray), BoxIdx(0)};
    // Ending at a null entry succeeds, and sub comes back null.
    EXPECT_EQ(nodArray->GetSubNod(&m_Box, &ends, &sub), 0u);
    EXPECT_EQ(sub, nullptr);
    CBoxPath through{BoxMem(BoxMembers::NodArray), BoxIdx(0), BoxMem(BoxMembers::Real)};
    // Going on past that null entry is refused.
    EXPECT_EQ(nodArray->GetSubNod(&m_Box, &through, &sub), 2u);

    // Ending at the container: the container is not read (a node of another
    // class would fail the read).
    CMwNod plain;
    CBoxPath member{BoxMem(BoxMembers::NodArray)};
    sub = &m_A;
    // plain is a CMwNod without NodArray. Ending at the member still answers 0 with a null sub,
    // because nothing is read.
    EXPECT_EQ(nodArray->GetSubNod(&plain, &member, &sub), 0u);
    EXPECT_EQ(sub, nullptr);
    // A read that fails is passed on.
    CBoxPath element{BoxMem(BoxMembers::NodArray), BoxIdx(0)};
    // An element path has to read the container from plain, and that read's 1 is passed on
    // unchanged.
    EXPECT_EQ(nodArray->GetSubNod(&plain, &element, &sub), 1u);

    m_Box.m_NatArray.SetCount(2);
    // Code 28 holds values: an index in range answers 0 with no node, and index 2, the count,
    // answers 2.
    CMwParam* natArray = MwParamFromTypeCode(28);
    CBoxPath inRange{BoxMem(BoxMembers::NatArray), BoxIdx(1)};
    sub = &m_A;
    EXPECT_EQ(natArray->GetSubNod(&m_Box, &inRange, &sub), 0u);
    EXPECT_EQ(sub, nullptr);
    CBoxPath past{BoxMem(BoxMembers::NatArray), BoxIdx(2)};
    EXPECT_EQ(natArray->GetSubNod(&m_Box, &past, &sub), 2u);
}

// Node containers of the other forms check the same way, through the dispatch.
TEST_F(MwParamContainerTest, PathCheckWalksThroughEveryNodeForm)
{
    m_Box.m_NodArray.SetCount(1);
    m_Box.m_NodArray[0] = &m_A;
    m_Box.m_NodBucket.AddToBucket(&m_B, 0);
    // m_A's own bucket holds a null entry, so a path through m_A can run into a null one level
    // down.
    m_A.m_NodBucket.AddToBucket(nullptr, 0);

    CBoxPath good{BoxMem(BoxMembers::NodArray), BoxIdx(0), BoxMem(BoxMembers::Real)};
    EXPECT_EQ(m_Box.ParamCheckPath(&good), 0u);
    // The path nests two containers: m_Box's NodArray, then m_A, then m_A's NodBucket entry 0,
    // then Real.
    CBoxPath deep{BoxMem(BoxMembers::NodArray), BoxIdx(0), BoxMem(BoxMembers::NodBucket), BoxIdx(0),
                  BoxMem(BoxMembers::Real)};
    EXPECT_EQ(m_Box.ParamCheckPath(&deep), 2u); // m_A's bucket entry is null
    CBoxPath bucket{BoxMem(BoxMembers::NodBucket), BoxIdx(0), BoxMem(BoxMembers::Real)};
    // The bucket form checks in the same way and reaches m_B, which sits in bucket 0.
    EXPECT_EQ(m_Box.ParamCheckPath(&bucket), 0u);
    CMwValueHolder out;
    bucket.ResetCursor();
    EXPECT_EQ(m_Box.ParamGet(&bucket, &out), 0u);
    EXPECT_EQ(out.m_Value, &m_B.m_Real);
}

// ---------------------------------------------------------------------------
// Enumeration of entries.

struct SVisit
{
    // m_Indices records the visited indices in order, m_StopAt is the index at which the callback
    // asks to stop, and m_Count is the output path's length at the last visit.
    std::vector<u32> m_Indices;
    u32 m_StopAt = 0xFFFFFFFF;
    u32 m_Count = 0;
};

// The callback for ForEachSubMember. It checks that the user value 77 is passed through, that the
// cursor is on the path's last element, and that element 0 is an index.
u32 RecordVisit(void* object, CMwMemberPath* path, u32 user)
{
    SVisit& visit = *static_cast<SVisit*>(object);
    EXPECT_EQ(user, 77u);
    EXPECT_EQ(path->GetCursor(), static_cast<s32>(path->GetCount()) - 1);
    EXPECT_EQ(path->GetKind(0), static_cast<u32>(MwPathKind_Index));
    visit.m_Indices.push_back(static_cast<u32>(path->GetValue(0)));
    visit.m_Count = path->GetCount();
    // Returning 0 ends the enumeration, and 1 goes on to the next entry.
    return path->GetValue(0) == visit.m_StopAt ? 0 : 1;
}

TEST_F(MwParamContainerTest, ForEachSubMemberVisitsEntriesFromStartInEveryForm)
{
    // Each form gets 1, 2 and 3. The bucket buffer puts all three in bucket 0.
    for (u32 v : {1u, 2u, 3u})
    {
        m_Box.m_NatArray.AddCount(1);
        m_Box.m_NatArray[m_Box.m_NatArray.GetCount() - 1] = v;
        m_Box.m_NatBuffer.Add(v);
        m_Box.m_IntBucket.AddToBucket(static_cast<s32>(v), 0);
    }
    for (const CMwMemberInfo* member : {static_cast<const CMwMemberInfo*>(&BoxMembers::NatArray),
                                        static_cast<const CMwMemberInfo*>(&BoxMembers::NatBuffer),
                                        static_cast<const CMwMemberInfo*>(&BoxMembers::IntBucket)})
    {
        SCOPED_TRACE(member->m_Name);
        CMwParam* type = member->m_Param;
        CBoxPath in{BoxMem(*member)};
        CMwMemberPath out;

        SVisit all;
        // The last argument is the start index: 1 visits only indices 1 and 2. The output path has
        // two elements, and element 1 is the member info's address.
        type->ForEachSubMember(&m_Box, &in, &out, &all, &RecordVisit, 77, 1);
        EXPECT_EQ(all.m_Indices, (std::vector<u32>{1, 2}));
        EXPECT_EQ(all.m_Count, 2u);
        EXPECT_EQ(out.GetValue(1), reinterpret_cast<uptr>(member));

        SVisit stopped;
        stopped.m_StopAt = 1;
        // Starting at 0 and stopping at 1 visits {0, 1}, so the entry that returns 0 is still
        // recorded.
        type->ForEachSubMember(&m_Box, &in, &out, &stopped, &RecordVisit, 77, 0);
        EXPECT_EQ(stopped.m_Indices, (std::vector<u32>{0, 1}));

        SVisit none;
        // Starting at 3, the count, visits nothing.
        type->ForEachSubMember(&m_Box, &in, &out, &none, &RecordVisit, 77, 3);
        EXPECT_TRUE(none.m_Indices.empty());
    }

    // A path that does not end at a member of this container type is not read
    // as one.
    SVisit none;
    CMwMemberPath out;
    CBoxPath element{BoxMem(BoxMembers::NatBuffer), BoxIdx(0)};
    CBoxPath otherType{BoxMem(BoxMembers::NatArray)};
    // Neither a path that ends at an element nor a member of another container type gets any
    // visit.
    BoxMembers::NatBuffer.m_Param->ForEachSubMember(&m_Box, &element, &out, &none, &RecordVisit, 77, 0);
    BoxMembers::NatBuffer.m_Param->ForEachSubMember(&m_Box, &otherType, &out, &none, &RecordVisit, 77, 0);
    EXPECT_TRUE(none.m_Indices.empty());
}

// ---------------------------------------------------------------------------

TEST_F(MwParamContainerTest, ElementSlotOfAnExactArrayOfNodesIsChecked)
{
    // A free array, not a member: the path holds only the selector.
    CExactArray<CMwNod*> nods;
    nods.SetCount(2);
    nods[0] = &m_A;
    nods[1] = &m_B;

    CBoxPath byIndex{BoxIdx(1)};
    // The result is the slot's address inside the array, not the node it holds.
    EXPECT_EQ(GetElementSlotByPath(nods, &byIndex), &nods[1]);
    CBoxPath byId{BoxIdOf(m_A.m_Id)};
    EXPECT_EQ(GetElementSlotByPath(nods, &byId), &nods[0]);
    CBoxPath past{BoxIdx(2)};
    // Index 2, the count, -1 and an unknown identifier all give a null slot.
    EXPECT_EQ(GetElementSlotByPath(nods, &past), nullptr);
    CBoxPath minusOne{BoxIdx(0xFFFFFFFF)};
    EXPECT_EQ(GetElementSlotByPath(nods, &minusOne), nullptr);
    CBoxPath unknown{BoxIdOf(MwId::CreateFromName("Nobody"))};
    EXPECT_EQ(GetElementSlotByPath(nods, &unknown), nullptr);
}

} // namespace
