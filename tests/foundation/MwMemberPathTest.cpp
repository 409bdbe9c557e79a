// Member paths: storage and building, the walking helpers, building from
// names, the archived (binary and text) form and the text form.
#include "foundation/param/MwMemberPath.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParam.h"

#include "foundation/MwArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

// Returns the path's text form as a std::string. ToText appends to what the string already holds,
// so starting from an empty CFastString yields only the path, and the std::string lets EXPECT_EQ
// compare contents.
std::string Text(const CMwMemberPath& path)
{
    CFastString text;
    path.ToText(text);
    return text.GetText();
}

// Fixture for every test below: SetUp calls CMwClassInfo::InitAll before each test, ahead of any
// member id, member name or archived member element the test uses.
class MwMemberPathTest : public testing::Test
{
protected:
    void SetUp() override { CMwClassInfo::InitAll(); }
};

// ---------------------------------------------------------------------------
// Storage

TEST_F(MwMemberPathTest, ElementsAreStoredLastFirst)
{
    // A path built with capacity 3 starts with no elements. Append returns 0 while the count is
    // below capacity, and MwParam_PathFull once it is reached, leaving the count unchanged.
    CMwMemberPath path(3);
    EXPECT_EQ(path.GetCapacity(), 3u);
    EXPECT_EQ(path.GetCount(), 0u);
    // Appending Color, then 2, then 5 fills positions 2, 1 and 0 in that order, because each new
    // element goes to position 0 and the earlier ones move up.
    ASSERT_EQ(path.Append(Member(CMwExample::Member_Color), MwPathKind_Member), 0u);
    ASSERT_EQ(path.Append(2, MwPathKind_Index), 0u);
    ASSERT_EQ(path.Append(5, MwPathKind_Index), 0u);
    // Position 0 holds the last element, count - 1 the first.
    EXPECT_EQ(path.GetKind(2), MwPathKind_Member);
    EXPECT_EQ(path.GetValue(1), 2u);
    EXPECT_EQ(path.GetValue(0), 5u);
    EXPECT_EQ(path.Append(7, MwPathKind_Index), static_cast<u32>(MwParam_PathFull));
    EXPECT_EQ(path.GetCount(), 3u);

    // SetLast overwrites position 0 (the 5 appended last) with 9. RemoveLast then drops it, so the
    // 2 slides to position 0 and Color to position 1, with the count down to 2.
    ASSERT_EQ(path.SetLast(9), 0u);
    EXPECT_EQ(path.GetValue(0), 9u);
    ASSERT_EQ(path.RemoveLast(), 0u);
    EXPECT_EQ(path.GetCount(), 2u);
    EXPECT_EQ(path.GetValue(0), 2u);
    EXPECT_EQ(path.GetKind(1), MwPathKind_Member);

    // A default path has no elements, so both operations on the last element refuse with
    // MwParam_PathEmpty.
    CMwMemberPath empty;
    EXPECT_EQ(empty.RemoveLast(), static_cast<u32>(MwParam_PathEmpty));
    EXPECT_EQ(empty.SetLast(1), static_cast<u32>(MwParam_PathEmpty));
    CMwMemberPath one(1);
    ASSERT_EQ(one.Append(1, MwPathKind_Index), 0u);
    EXPECT_EQ(one.Append(2, MwPathKind_Index), static_cast<u32>(MwParam_PathFull));
}

TEST_F(MwMemberPathTest, ReserveKeepsTheElementsAndFreesOnZero)
{
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Vec3), I(1)});
    // Cursor -1 marks every element as walked. After Reserve(5) the cursor reads 1, which is count
    // - 1, so growing storage also rewinds the walk, as the "<*>" at the front of the text shows.
    path.SetCursor(-1);
    ASSERT_EQ(path.Reserve(5), 0u);
    EXPECT_EQ(path.GetCapacity(), 5u);
    EXPECT_EQ(path.GetCount(), 2u);
    EXPECT_EQ(path.GetCursor(), 1);
    EXPECT_EQ(Text(path), "<*>/Vec3[1]");
    // Reserve(0) is the release case: capacity and count both become 0, dropping the two elements.
    ASSERT_EQ(path.Reserve(0), 0u);
    EXPECT_EQ(path.GetCount(), 0u);
    EXPECT_EQ(path.GetCapacity(), 0u);
}

TEST_F(MwMemberPathTest, CopiesAndRanges)
{
    CMwMemberPath source;
    Fill(source, {M(CMwExample::Member_Owner), M(CMwExample::Member_Vec3), I(2)});
    source.SetCursor(1); // Owner walked, Vec3 next

    CMwMemberPath copy;
    // CopyFrom with 2 gives capacity 3 + 2 = 5 and copies the cursor along with the elements, so
    // IsEqual holds.
    copy.CopyFrom(source, 2);
    EXPECT_EQ(copy.GetCapacity(), 5u);
    EXPECT_EQ(copy.GetCursor(), 1);
    EXPECT_TRUE(copy.IsEqual(source));

    // Clone allocates a new path with one spare slot (3 + 1 = 4); the caller owns it and must
    // delete it.
    CMwMemberPath* clone = source.Clone(1);
    EXPECT_TRUE(clone->IsEqual(source));
    EXPECT_EQ(clone->GetCapacity(), 4u);
    delete clone;

    CMwMemberPath walked;
    // The walked part is everything above the cursor. With cursor 1 only Owner at position 2
    // qualifies, and the copy's cursor is rewound to its top, as the leading "<*>" shows.
    EXPECT_EQ(walked.CopyWalkedPart(source), 1u);
    EXPECT_EQ(Text(walked), "<*>/Owner");
    CMwMemberPath remaining;
    // The remaining part runs from the cursor down to position 0: Vec3 and the index 2.
    EXPECT_EQ(remaining.CopyRemainingPart(source), 2u);
    EXPECT_EQ(Text(remaining), "<*>/Vec3[2]");
    CMwMemberPath middle;
    // The two numbers are the top and bottom positions, inclusive, so positions 2 and 1 give Owner
    // and Vec3.
    EXPECT_EQ(middle.CopyRange(source, 2, 1), 2u);
    EXPECT_EQ(Text(middle), "<*>/Owner/Vec3");

    // Nothing walked yet: the walked part is empty. A range outside the path too.
    source.ResetCursor();
    // With the cursor back at count - 1 nothing lies above it, so the copy returns 0 and empties
    // the target that held Owner.
    EXPECT_EQ(walked.CopyWalkedPart(source), 0u);
    EXPECT_EQ(walked.GetCount(), 0u);
    // A top position of 3 lies beyond a three-element path, so the range is refused with 0 and the
    // target is emptied as well.
    EXPECT_EQ(middle.CopyRange(source, 3, 0), 0u);
    EXPECT_EQ(middle.GetCount(), 0u);

    // Joining: this path's elements, then the other's.
    CMwMemberPath head;
    Fill(head, {M(CMwExample::Member_Owner)});
    // AppendPath puts the other path's elements after this one's, at lower positions, and grows
    // capacity to exactly the new count, 1 + 2 = 3.
    head.AppendPath(remaining);
    EXPECT_EQ(head.GetCount(), 3u);
    EXPECT_EQ(head.GetCapacity(), 3u);
    EXPECT_EQ(Text(head), "<*>/Owner/Vec3[2]");
    head.AppendPath(walked); // empty: nothing changes
    EXPECT_EQ(head.GetCount(), 3u);

    CMwMemberPath other;
    Fill(other, {M(CMwExample::Member_Owner), M(CMwExample::Member_Vec3), I(1)});
    // other differs from source in its last index (1 against 2), so IsEqual compares element
    // values and not only kinds.
    EXPECT_FALSE(other.IsEqual(source));
}

TEST_F(MwMemberPathTest, SetFromMemberIds)
{
    CMwMemberPath path;
    // An empty id list is refused with 1. A list of two sets two member elements with the cursor
    // at the top (1), ready to walk.
    EXPECT_EQ(path.SetFromMemberIds(0, nullptr), 1u);
    ASSERT_EQ(path.SetFromMemberIds({CMwExample::Member_Owner, CMwExample::Member_Nat}), 0u);
    EXPECT_EQ(path.GetCursor(), 1);
    EXPECT_EQ(Text(path), "<*>/Owner/Nat");
}

// ---------------------------------------------------------------------------
// Walking helpers

TEST_F(MwMemberPathTest, PopTakesElementsOfTheRightKind)
{
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Naturals), I(1)});
    u32 index = 77;
    // PopIndex only takes an index at the cursor, so with the member Naturals there it refuses and
    // the cursor stays at 1. Pop takes any kind and moves the cursor to 0.
    EXPECT_EQ(path.PopIndex(&index), static_cast<u32>(MwParam_NotFound)); // a member stands there
    EXPECT_EQ(path.GetCursor(), 1);
    uptr value = 0;
    ASSERT_EQ(path.Pop(&value), 0u);
    EXPECT_EQ(path.PopIndex(&index), 0u);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(path.GetCursor(), -1);
    // Once the cursor is -1 nothing remains, so both pops report MwParam_PathEmpty.
    EXPECT_EQ(path.Pop(&value), static_cast<u32>(MwParam_PathEmpty));
    EXPECT_EQ(path.PopIndex(&index), static_cast<u32>(MwParam_PathEmpty));
}

TEST_F(MwMemberPathTest, IdElementsFindNodesByIdentifier)
{
    CMwExample::SetCounter(-100);
    CMwExample a, b;
    CMwNodReals noId;
    a.SetIdName("Alpha");
    b.SetIdName("Beta");
    // The list puts a node with no id name set and a null entry ahead of the named nodes, and the
    // expected match for Beta is still index 3.
    CMwNod* nodes[] = {&noId, nullptr, &a, &b};

    CMwMemberPath path;
    Fill(path, {Id(MwId::CreateFromName("Beta")), Id(MwId::CreateFromName("Gamma"))});
    u32 out = 99;
    // FindIdIndex looks up the node whose identifier equals the id at the cursor without moving
    // the cursor. PopIdIndex does the same lookup and then moves the cursor down.
    EXPECT_EQ(path.FindIdIndex(&out, nodes, 4), 0u);
    EXPECT_EQ(out, 3u);
    EXPECT_EQ(path.GetCursor(), 1);
    EXPECT_EQ(path.PopIdIndex(&out, nodes, 4), 0u);
    EXPECT_EQ(out, 3u);
    // No node carries Gamma: 2, out unchanged, the cursor still moved down.
    out = 99;
    EXPECT_EQ(path.PopIdIndex(&out, nodes, 4), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(out, 99u);
    EXPECT_EQ(path.GetCursor(), -1);

    // An index element is not an id: refused, the cursor stays.
    Fill(path, {I(0)});
    EXPECT_EQ(path.PopIdIndex(&out, nodes, 4), static_cast<u32>(MwParam_NotFound));
    EXPECT_EQ(path.GetCursor(), 0);
}

TEST_F(MwMemberPathTest, ProcedureArgumentsByNumberAndKind)
{
    u32 enumValue = 2;
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_EnumProc), Arg(&enumValue, MwPathKind_ArgEnum)});
    s32 cache = -1;
    // GetProcArg returns the stored argument pointer only when both the argument number and the
    // requested kind match. Asking for ArgInteger where an ArgEnum is stored gives nullptr.
    EXPECT_EQ(path.GetProcArg(0, MwPathKind_ArgEnum, cache), &enumValue);
    EXPECT_EQ(cache, 0);
    EXPECT_EQ(path.GetProcArg(0, MwPathKind_ArgInteger, cache), nullptr);
    // Numbers beyond the arguments, however large, give nothing.
    EXPECT_EQ(path.GetProcArg(1, MwPathKind_ArgEnum, cache), nullptr);
    EXPECT_EQ(path.GetProcArg(0x7FFFFFFF, MwPathKind_ArgEnum, cache), nullptr);
    EXPECT_EQ(path.GetProcArg(0xFFFFFFFF, MwPathKind_ArgEnum, cache), nullptr);

    // Nested in a longer path: the arguments start after the member elements.
    u32 natural = 4;
    f32 real = 1.0f;
    // Arguments are numbered as stored, last first: natural, appended last, is argument 0 and real
    // is argument 1. The cache is reset to -1 because the path was refilled.
    Fill(path, {M(CMwExample::Member_Owner), M(CMwExample::Member_Proc), Arg(&real, MwPathKind_ArgReal),
                Arg(&natural, MwPathKind_ArgNatural)});
    cache = -1;
    EXPECT_EQ(path.GetProcArg(0, MwPathKind_ArgNatural, cache), &natural);
    EXPECT_EQ(path.GetProcArg(1, MwPathKind_ArgReal, cache), &real);

    // No arguments at all: the cache goes to count - 1 and nothing is found.
    Fill(path, {M(CMwExample::Member_Proc)});
    cache = -1;
    EXPECT_EQ(path.GetProcArg(0, MwPathKind_ArgBool, cache), nullptr);
    EXPECT_EQ(cache, 0);
}

TEST_F(MwMemberPathTest, AccessFlagsOfTheNearestMemberBeforeTheCursor)
{
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Owner), M(CMwExample::Member_Naturals), I(0)});
    // With the cursor at the top no member has been walked, so no flags come back, whatever the
    // mask.
    EXPECT_EQ(path.TestAccessFlags(0xFF), 0u); // nothing walked yet
    path.SetCursor(1);
    EXPECT_EQ(path.TestAccessFlags(0xFF), 0x03u); // Owner
    path.SetCursor(0);
    // With the cursor at 0 the nearest walked member is Naturals at position 1. The result is
    // always masked, so asking only for MwAccess_Add returns just that bit.
    EXPECT_EQ(path.TestAccessFlags(0xFF), 0x0Fu); // Naturals: its element flags
    EXPECT_EQ(path.TestAccessFlags(MwAccess_Add), static_cast<u32>(MwAccess_Add));

    Fill(path, {M(CMwExample::Member_VNat)});
    path.SetCursor(-1);
    // VNat, fully walked, reports MwAccess_VirtualGet but not MwAccess_Add, so a combined mask
    // returns only the flags the member has.
    EXPECT_EQ(path.TestAccessFlags(MwAccess_VirtualGet | MwAccess_Add),
              static_cast<u32>(MwAccess_VirtualGet));
}

TEST_F(MwMemberPathTest, IndexOnlyLooksAtTheRemainingElements)
{
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Nods), I(0), Id(MwId::CreateFromName("x"))});
    // With the cursor at the top the member Nods is still ahead, so the check fails. From cursor 1
    // only an index and an id remain and it passes, and with nothing remaining it passes too.
    EXPECT_FALSE(path.IsIndexOnly());
    path.SetCursor(1);
    EXPECT_TRUE(path.IsIndexOnly());
    path.SetCursor(-1);
    EXPECT_TRUE(path.IsIndexOnly());
    Fill(path, {M(CMwExample::Member_Nods), I(0), I(1), I(2)});
    path.SetCursor(2);
    // Kind alone does not decide: three remaining index elements still give false.
    EXPECT_FALSE(path.IsIndexOnly()); // three left
}

TEST_F(MwMemberPathTest, ElementSlotsAreCheckedBeforeUse)
{
    CMwExample::SetCounter(-100);
    CMwExample a, b;
    b.SetIdName("Second");
    CExactArray<CMwNod*> array;
    array.SetCount(2);
    array[0] = &a;
    array[1] = &b;

    CMwMemberPath path;
    Fill(path, {I(1)});
    // The slot is found through the index at the cursor and the element is consumed, leaving the
    // cursor at -1. An id element finds the same slot through b's name, since a has none.
    EXPECT_EQ(GetElementSlotByPath(array, &path), &array[1]);
    EXPECT_EQ(path.GetCursor(), -1);
    Fill(path, {Id(MwId::CreateFromName("Second"))});
    EXPECT_EQ(GetElementSlotByPath(array, &path), &array[1]);

    // These are refused: an index equal to the count, the all-ones index, a name no element
    // carries, a member element, and an empty path. Each yields nullptr rather than a slot.
    const std::vector<std::vector<SElem>> refused = {
        {I(2)}, {I(0xFFFFFFFF)}, {Id(MwId::CreateFromName("Nobody"))}, {M(CMwExample::Member_Nat)}, {}};
    for (const std::vector<SElem>& elements : refused)
    {
        Fill(path, elements);
        EXPECT_EQ(GetElementSlotByPath(array, &path), nullptr) << Text(path);
    }
}

TEST_F(MwMemberPathTest, ForwardingAddAndSubGoIntoTheReferencedNode)
{
    CMwExample::SetCounter(-100);
    CMwExample target;
    target.m_Nat = 10;
    CMwNod* field = &target;
    const u32 three = 3;

    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Nat)});
    path.SetCursor(-1);
    // Each call walks the path, so the cursor is reset before every later call. With it at -1
    // there is nothing to forward, and the call returns 0 without changing m_Nat.
    EXPECT_EQ(ForwardParamAdd(&field, &path, &three), 0u); // nothing left: nothing done
    EXPECT_EQ(target.m_Nat, 10u);
    path.ResetCursor();
    EXPECT_EQ(ForwardParamAdd(&field, &path, &three), 0u);
    path.ResetCursor();
    EXPECT_EQ(ForwardParamAdd(&field, &path, &three), 0u);
    path.ResetCursor();
    EXPECT_EQ(ForwardParamSub(&field, &path, &three), 0u);
    // Two adds and one sub of 3 each: 10 + 3 + 3 - 3 = 13.
    EXPECT_EQ(target.m_Nat, 13u);

    CMwNod* none = nullptr;
    path.ResetCursor();
    // With the reference slot holding null there is no node to forward into, so both calls return
    // MwParam_NullOrRange.
    EXPECT_EQ(ForwardParamAdd(&none, &path, &three), static_cast<u32>(MwParam_NullOrRange));
    path.ResetCursor();
    EXPECT_EQ(ForwardParamSub(&none, &path, &three), static_cast<u32>(MwParam_NullOrRange));
}

// ---------------------------------------------------------------------------
// Building from names

TEST_F(MwMemberPathTest, ParseNamesOnANode)
{
    CMwExample::SetCounter(3);
    CMwNodRef<CMwExample> example(new CMwExample);
    CMwMemberPath path;

    const char* vec3Length[] = {"Vec3", "length"};
    // Parsing leaves a cursor on the path, so SetCursor(-1) before Text keeps the "<*>" marker out
    // of the expected strings. The length sub-member becomes the index 0xFFFFFFFF, printed as -1.
    ASSERT_EQ(path.ParseNamesOnNod(example.Get(), 2, vec3Length), 0u);
    path.SetCursor(-1);
    EXPECT_EQ(Text(path), "/Vec3[-1]");

    const char* component[] = {"Color", "b"};
    // The colour component b becomes index 2.
    ASSERT_EQ(path.ParseNamesOnNod(example.Get(), 2, component), 0u);
    path.SetCursor(-1);
    EXPECT_EQ(Text(path), "/Color[2]");

    // Through a node reference into the node it holds, and into CMwNod's table.
    const char* owner[] = {"Owner", "Owner", "IdName"};
    ASSERT_EQ(path.ParseNamesOnNod(example.Get(), 3, owner), 0u);
    path.SetCursor(-1);
    EXPECT_EQ(Text(path), "/Owner/Owner/IdName");

    const char* nodsCount[] = {"Nods", "count"};
    // "count" after an array member is refused with 1 when parsing on a node, although ParseNames
    // from the class accepts it further down.
    EXPECT_EQ(path.ParseNamesOnNod(example.Get(), 2, nodsCount), 1u);
    const char* unknown[] = {"NoSuchMember"};
    EXPECT_EQ(path.ParseNamesOnNod(example.Get(), 1, unknown), 1u);
    const char* badComponent[] = {"Vec3", "w"};
    EXPECT_EQ(path.ParseNamesOnNod(example.Get(), 2, badComponent), 1u);
    const char* tooLong[] = {"Nat", "x", "y"};
    EXPECT_EQ(path.ParseNamesOnNod(example.Get(), 3, tooLong), 1u);
    // A later name that is unknown everywhere: its position + 1 within the
    // parse of the parent class (the remaining names).
    const char* lateUnknown[] = {"Owner", "Nope"};
    EXPECT_EQ(path.ParseNamesOnNod(example.Get(), 2, lateUnknown), 1u);
    // A null node is refused with 1.
    EXPECT_EQ(path.ParseNamesOnNod(nullptr, 1, unknown), 1u);
}

// A node reference is followed into the class of the node it holds, not only
// its declared class (Nod is declared CMwNod); from a class alone, or with no
// node held, only the declared class is searched.
TEST_F(MwMemberPathTest, ParseNamesOnNodFollowsTheClassOfTheNodeHeld)
{
    CMwExample::SetCounter(-100);
    CMwNodRef<CMwExample> example(new CMwExample);
    const char* names[] = {"Nod", "Real3"};
    CMwMemberPath path;
    // The result 2 is the position + 1 of the name that failed, Real3. Nod holds no node yet, and
    // searching from the class looks only at the declared class.
    EXPECT_EQ(path.ParseNamesOnNod(example.Get(), 2, names), 2u); // Nod is null
    EXPECT_EQ(path.ParseNames(CMwExample::ClassId, 2, names), 2u);

    CMwNodReals* reals = new CMwNodReals;
    CMwMemberPath assign;
    Fill(assign, {M(CMwExample::Member_Nod)});
    // Once the path {Nod} stores reals in the example's reference, Real3 is found through the held
    // node's class.
    ASSERT_EQ(example->ParamSet(&assign, reals), 0u); // the example now holds it
    ASSERT_EQ(path.ParseNamesOnNod(example.Get(), 2, names), 0u);
    path.SetCursor(-1);
    EXPECT_EQ(Text(path), "/Nod/Real3");

    // The parsed path reaches the value.
    const f32 value = 1.25f;
    // The parse left the cursor at -1, so it is reset before ParamSet walks the path down to
    // reals.
    path.ResetCursor();
    ASSERT_EQ(example->ParamSet(&path, &value), 0u);
    EXPECT_EQ(reals->GetValue(), 1.25f);
}

TEST_F(MwMemberPathTest, ParseNamesFromAClass)
{
    CMwMemberPath path;
    const char* nodsCount[] = {"Nods", "count"};
    ASSERT_EQ(path.ParseNames(CMwExample::ClassId, 2, nodsCount), 0u);
    path.SetCursor(-1);
    // From a class, "count" is accepted and adds no element, so only Nods remains.
    EXPECT_EQ(Text(path), "/Nods");

    const char* idName[] = {"IdName"};
    ASSERT_EQ(path.ParseNames(CMwExample::ClassId, 1, idName), 0u);
    path.SetCursor(-1);
    EXPECT_EQ(Text(path), "/IdName");

    const char* ownerVec[] = {"Owner", "Vec2", "y"};
    ASSERT_EQ(path.ParseNames(CMwExample::ClassId, 3, ownerVec), 0u);
    path.SetCursor(-1);
    // The path follows Owner into its Vec2 member, whose y component becomes index 1.
    EXPECT_EQ(Text(path), "/Owner/Vec2[1]");

    struct SCase
    {
        std::vector<const char*> m_Names;
        u32 m_Result;
    };
    const SCase cases[] = {
        {{"Naturals", "add"}, 0},
        {{"Bools", "remove"}, 0},
        {{"Nat", "count"}, 0},
        {{"String", "count"}, 1},
        {{"Proc", "add"}, 1},
        {{"Vec3", "w"}, 1},
        {{"Iso4", "tz"}, 0},
        {{"Iso3", "tx"}, 1},
        {{"Nat", "Nat", "Nat"}, 1},
        {{"Nothing"}, 1},
        {{"Owner", "Owner", "Missing"}, 1},
    };
    // Each case parses from CMwExample. On failure the message prints the first two names, or the
    // first alone for one-name cases.
    for (const SCase& c : cases)
        EXPECT_EQ(path.ParseNames(CMwExample::ClassId, static_cast<u32>(c.m_Names.size()), c.m_Names.data()),
                  c.m_Result)
            << c.m_Names[0] << " " << (c.m_Names.size() > 1 ? c.m_Names[1] : "");
}

TEST_F(MwMemberPathTest, SubMembersOfStructs)
{
    struct SCase
    {
        u32 m_Type;
        const char* m_Name;
        u32 m_Result;
        u32 m_Index;
    };
    const SCase cases[] = {
        {EMwType_Color, "r", 0, 0},
        {EMwType_Color, "b", 0, 2},
        {EMwType_Color, "x", 1, 0},
        {EMwType_Vec2, "y", 0, 1},
        {EMwType_Vec2, "length", 0, 0xFFFFFFFF},
        {EMwType_Vec3, "z", 0, 2},
        {EMwType_Vec3, "length", 0, 0xFFFFFFFF},
        {EMwType_Iso4, "AxeYz", 0, 5},
        {EMwType_Iso4, "tz", 0, 11},
        {EMwType_Iso4, "length", 1, 0},
        {EMwType_Iso3, "tx", 1, 0},
        {EMwType_Natural, "x", 1, 0},
        {EMwType_Color, "R", 1, 0},
    };
    for (const SCase& c : cases)
    {
        // The path has room for exactly one element, which ParseSubMember appends as an index on
        // success. On a refusal (1) nothing is appended and the count stays 0.
        CMwMemberPath path(1);
        EXPECT_EQ(path.ParseSubMember(c.m_Type, c.m_Name), c.m_Result) << c.m_Type << " " << c.m_Name;
        if (c.m_Result == 0)
        {
            ASSERT_EQ(path.GetCount(), 1u);
            EXPECT_EQ(path.GetKind(0), MwPathKind_Index);
            // The index is the component's place in the struct, such as 2 for Color b, 11 for Iso4
            // tz, and 0xFFFFFFFF for length. Names are case sensitive, so "R" is refused.
            EXPECT_EQ(path.GetValue(0), c.m_Index);
        }
        else
        {
            EXPECT_EQ(path.GetCount(), 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Text form

TEST_F(MwMemberPathTest, TextFormMarksTheCursor)
{
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Color), I(2)});
    path.SetCursor(0);
    // The "<*>" marker is written in front of the element at the cursor. At -1 no marker appears.
    EXPECT_EQ(Text(path), "/Color<*>[2]");
    path.SetCursor(-1);
    EXPECT_EQ(Text(path), "/Color[2]");

    u32 argument = 0;
    Fill(path, {M(CMwExample::Member_Nods), Id(MwId::CreateFromName("Boat")), M(CMwExample::Member_Vec3),
                I(0xFFFFFFFF), Arg(&argument, MwPathKind_ArgNatural)});
    path.SetCursor(-1);
    CFastString text("Path: ");
    path.ToText(text); // appends
    // Id elements print as [##name] and the index 0xFFFFFFFF as [-1]. The argument element prints
    // nothing.
    EXPECT_STREQ(text.GetText(), "Path: /Nods[##Boat]/Vec3[-1]");
}

// ---------------------------------------------------------------------------
// Archived form

TEST_F(MwMemberPathTest, BinaryFormByteForByte)
{
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Color), I(2)});
    CMemoryArchive out;
    ASSERT_EQ(path.Archive(out.Get()), 0u);
    const std::vector<u8> expected = {0x02, 0, 0,    0, 0x01, 0, 0,    0,    0x00, 0,
                                      0,    0, 0x02, 0, 0,    0, 0x12, 0xB0, 0x01, 0x01};
    // The archived bytes must match exactly, and reading the same bytes back must rebuild an equal
    // path.
    EXPECT_EQ(out.Bytes(), expected);

    CMemoryArchive in(expected);
    CMwMemberPath read;
    ASSERT_EQ(read.Archive(in.Get()), 0u);
    EXPECT_TRUE(read.IsEqual(path));
    EXPECT_EQ(read.GetCursor(), -1); // one below the count the new path had
    // Every byte is consumed, so the reader takes exactly what the writer wrote.
    EXPECT_EQ(in.Stream().GetRemaining(), 0u);
}

TEST_F(MwMemberPathTest, IdAndArgumentElementsRoundTrip)
{
    u32 argument = 5;
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Nods), Id(MwId(5)), M(CMwExample::Member_Proc),
                Arg(&argument, MwPathKind_ArgNatural)});
    CMemoryArchive out;
    path.Archive(out.Get());
    // count, 4 kinds, the argument (nothing), the member id, the id (bool and
    // "Id5"), the member id.
    const std::vector<u8> expected = {
        0x04, 0,    0,    0,                                                     // count
        0x08, 0,    0,    0x10, 0x00, 0, 0, 0, 0x02, 0,   0,   0, 0x00, 0, 0, 0, // kinds, last first
        0x1B, 0xB0, 0x01, 0x01,                                                  // Proc
        0x01, 0,    0,    0,    0x03, 0, 0, 0, 'I',  'd', '5',                   // the id, as text
        0x11, 0xB0, 0x01, 0x01};                                                 // Nods
    EXPECT_EQ(out.Bytes(), expected);

    out.Rewind();
    CMwMemberPath read;
    // Filling the target first checks that reading replaces its element. Its previous count of 1
    // gives the cursor 0 after the read.
    Fill(read, {M(CMwExample::Member_Nat)}); // a path that held one element before
    ASSERT_EQ(read.Archive(out.Get()), 0u);
    ASSERT_EQ(read.GetCount(), 4u);
    EXPECT_EQ(read.GetCursor(), 0); // one below the count it had before
    // The numeric id comes back as the name id of its text.
    EXPECT_EQ(read.GetKind(2), MwPathKind_Id);
    EXPECT_EQ(read.GetValue(2), MwId::CreateFromName("Id5").GetValue());
    EXPECT_EQ(read.GetKind(0), MwPathKind_ArgNatural);
    EXPECT_EQ(read.GetValue(0), 0u); // argument values are not stored
    read.SetCursor(-1);
    // The argument element leaves no mark in the text, so only the two members and the id show.
    EXPECT_EQ(Text(read), "/Nods[##Id5]/Proc");
}

TEST_F(MwMemberPathTest, TextFormRoundTrip)
{
    CMwMemberPath path;
    Fill(path, {M(CMwExample::Member_Owner), M(CMwExample::Member_Vec3), I(0xFFFFFFFF)});
    CMemoryArchive out(true);
    path.Archive(out.Get());
    // Text archives put each word on its own line in decimal, so the all-ones index appears as
    // 4294967295. Reading the same text back must give an equal path.
    EXPECT_EQ(out.Text(), "3\r\n1\r\n0\r\n0\r\n4294967295\r\n16887828\r\n16887810\r\n");
    out.Rewind();
    CMwMemberPath read;
    ASSERT_EQ(read.Archive(out.Get()), 0u);
    EXPECT_TRUE(read.IsEqual(path));
}

// A damaged path fails its read like a short read, and leaves the path empty.
TEST_F(MwMemberPathTest, ReadingRefusesDamagedPaths)
{
    struct SCase
    {
        const char* m_What;
        std::vector<u8> m_Bytes;
    };
    const SCase cases[] = {
        {"member index beyond the table", {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xB0, 0x01, 0x01}},
        {"member of an unregistered class", {1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x7F}},
        {"kind 3", {1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"kind 0x10000000", {1, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0}},
        {"kind 0x1000000B", {1, 0, 0, 0, 0x0B, 0, 0, 0x10, 0, 0, 0, 0}},
        {"count beyond the bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"count of three over eight bytes", {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"short value", {1, 0, 0, 0, 1, 0, 0, 0, 2, 0}},
    };
    for (const SCase& c : cases)
    {
        CMemoryArchive in(c.m_Bytes);
        CMwMemberPath path;
        // Each damaged input goes to a path that held one element. After the throw it must hold
        // none, with the cursor at -1, so nothing from the damaged read survives.
        Fill(path, {M(CMwExample::Member_Nat)});
        EXPECT_THROW(path.Archive(in.Get()), CClassicBufferException) << c.m_What;
        EXPECT_EQ(path.GetCount(), 0u) << c.m_What;
        EXPECT_EQ(path.GetCursor(), -1) << c.m_What;
    }

    // In text form, a count of 2000000000 followed by a single line is refused with the same
    // exception.
    CMemoryArchive text(std::string("2000000000\r\n0\r\n"), true);
    CMwMemberPath path;
    EXPECT_THROW(path.Archive(text.Get()), CClassicBufferException);
}

// A walk takes a member where a member is due: an index or an argument in its
// place is refused with 1, never used as a descriptor.
TEST_F(MwMemberPathTest, WalksRefuseElementsOfTheWrongKind)
{
    CMwExample::SetCounter(-100);
    CMwExample example;
    CMwMemberPath path;
    CMwValueHolder out;
    const u32 value = 1;
    for (u32 kind : {MwPathKind_Index, MwPathKind_Id, MwPathKind_ArgNatural})
    {
        // The element holds a real member descriptor pointer but is tagged with a non-member kind.
        // Each walk must check the kind and refuse instead of using the pointer.
        Fill(path,
             {SElem{reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CMwExample::Member_Nat)), kind}});
        EXPECT_EQ(example.ParamGet(&path, &out), static_cast<u32>(MwParam_NotFound));
        // Each walk moves the cursor, so it is reset before the next call. ParamCheckPath refuses
        // with MwParam_NullOrRange rather than MwParam_NotFound.
        path.ResetCursor();
        EXPECT_EQ(example.ParamSet(&path, &value), static_cast<u32>(MwParam_NotFound));
        path.ResetCursor();
        EXPECT_EQ(example.ParamAdd(&path, &value), static_cast<u32>(MwParam_NotFound));
        path.ResetCursor();
        EXPECT_EQ(example.ParamCheckPath(&path), static_cast<u32>(MwParam_NullOrRange));
    }
    // m_Nat still at 0 shows that neither ParamSet nor ParamAdd wrote through the mis-tagged
    // element.
    EXPECT_EQ(example.m_Nat, 0u);
}
} // namespace
