// The member-access record: where walks start, steps and indices, null nodes
// and paths that do not fit, both archive forms, access rights and the value
// fit of a path's end; the member reads of every type.
#include "ScriptMemberTestNod.h"
#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdParamAccess.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace
{
using E = CMwExample;
using T = CScriptMemberTestNod;

// Tests compare TakeLog output against this: the null-node warning text with the CRLF ending each
// logged line carries.
const std::string NullNodLine = std::string(ScriptParamNullNodText) + "\r\n";

// A main block running on an example that has an owner (and that owner as
// the one node of its Nods), with a static Class variable "node" holding the
// example, and a statement that owns the records under test.
class ScriptMemberAccessTest : public testing::Test
{
protected:
    // Builds the main block in a fixed order: declare the Class variable "node", add the owner
    // statement, make the block a root with no parent, give it the example as this node, then set
    // the live variable to the example. TakeLog at the end discards anything logged during setup,
    // so each test's first TakeLog sees only its own lines.
    ScriptMemberAccessTest()
    {
        CMwExample::SetCounter(1);
        m_Example = new CMwExample;
        CMwExample::SetCounter(-1000);
        m_Main->DeclareVariable(CFastString("node"), BlockVariable_Class, 1);
        m_Main->AddCmd(m_Owner);
        m_Main->SetParentBlock(nullptr);
        m_Main->SetThisNod(m_Example.Get());
        m_Main->FindLiveVariable(CFastString("node"))->SetNod(m_Example.Get());
        TakeLog();
    }

    // Each record takes m_Owner, the statement added to m_Main, as its owner; that is how Bind
    // reaches the block's variables. Records are kept in unique_ptrs, so the returned reference
    // stays valid as the vector grows.
    CMwCmdParamAccess& NewAccess()
    {
        m_Accesses.push_back(std::make_unique<CMwCmdParamAccess>(m_Owner));
        return *m_Accesses.back();
    }
    // The order matters. Bind and SetThisNod give the record its block and start node, and
    // RunIndexes evaluates the index expressions before Resolve walks the paths with them. Resolve
    // returns 1 on success and 0 otherwise, and on failure m_ResolvedNod is left null.
    u32 Resolve(CMwCmdParamAccess& access)
    {
        access.Bind(m_Main.Get());
        access.SetThisNod(m_Example.Get());
        access.RunIndexes();
        return access.Resolve();
    }

    CMwNodRef<CMwExample> m_Example;
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    // The fixture keeps only this raw pointer; the constructor hands the statement to m_Main
    // through AddCmd. Its lambda does nothing, because the statement only serves as the records'
    // owner.
    CTestStatement* m_Owner = new CTestStatement([](CTestStatement&) {});
    std::vector<std::unique_ptr<CMwCmdParamAccess>> m_Accesses;
};

TEST_F(ScriptMemberAccessTest, WalksFromTheThisNodeThroughStepsAndIndices)
{
    // One path: no step, the this node owns the member.
    CMwCmdParamAccess& single = NewAccess();
    // A single path names the member directly, so the resolved node is the this node itself and
    // the path's cursor stays at 0.
    CMwMemberPath* last = single.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(single), 1u);
    EXPECT_EQ(single.m_ResolvedNod, m_Example.Get());
    EXPECT_EQ(last->GetCursor(), 0);

    // A node reference, then the member.
    CMwCmdParamAccess& owner = NewAccess();
    // The first path is a step through the node reference Owner, and the second names the member
    // on the node reached.
    owner.AddPath({E::Member_Owner});
    owner.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(owner), 1u);
    EXPECT_EQ(owner.m_ResolvedNod, m_Example->m_Owner);

    // An element of a node container chosen by an index expression, then a
    // component of a vector chosen by the last index (as many as paths).
    CMwCmdParamAccess& indexed = NewAccess();
    // The true argument marks a path as indexed. Indices are set by path position: 0 for the Nods
    // path and 1 for the Vec3 path.
    CMwMemberPath* nods = indexed.AddPath({E::Member_Nods}, true);
    CMwMemberPath* vec = indexed.AddPath({E::Member_Vec3}, true);
    CMwCmdExpNum* element = NewInt(0);
    indexed.SetIndex(0, element);
    indexed.SetIndex(1, NewInt(2));
    EXPECT_EQ(Resolve(indexed), 1u);
    EXPECT_EQ(indexed.m_ResolvedNod, m_Example->m_Owner);
    // After resolution, each indexed path carries its evaluated index: the Nods path reports an
    // index element, and the Vec3 path holds component 2.
    EXPECT_EQ(nods->GetKind(0), static_cast<u32>(MwPathKind_Index));
    EXPECT_EQ(vec->GetValue(0), 2u);
    // An index past the container: the path does not fit, nothing logged.
    element->SetInteger(5);
    EXPECT_EQ(Resolve(indexed), 0u);
    EXPECT_EQ(indexed.m_ResolvedNod, nullptr);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptMemberAccessTest, NullNodesLogAndPathsThatDoNotFitAreSilent)
{
    CMwCmdParamAccess& access = NewAccess();
    access.AddPath({E::Member_Owner});
    access.AddPath({E::Member_Int});
    ASSERT_EQ(Resolve(access), 1u);
    // The walk now reaches a null node at the Owner step. That failure logs one NullNodLine,
    // unlike the silent refusals further down.
    m_Example->m_Owner = nullptr; // the example still holds the owner it made
    EXPECT_EQ(Resolve(access), 0u);
    EXPECT_EQ(access.m_ResolvedNod, nullptr);
    EXPECT_EQ(TakeLog(), NullNodLine);

    // A record whose owner is in no block has no this node.
    CMwNodRef<CTestStatement> loose(new CTestStatement([](CTestStatement&) {}));
    // This record is on the stack, and its owner was never added to a block. Resolve is called
    // without Bind or SetThisNod, so the walk starts from a null node.
    CMwCmdParamAccess outside(loose.Get());
    outside.AddPath({E::Member_Int});
    EXPECT_EQ(outside.Resolve(), 0u);
    EXPECT_EQ(TakeLog(), NullNodLine);

    // Silent refusals: a member of another class; a step whose path ends at
    // a value (an integer, an element of a container of naturals) that would
    // otherwise be taken for a node.
    const std::vector<std::vector<std::pair<std::vector<u32>, bool>>> cases = {
        {{{T::Member_ReadOnly}, false}},
        {{{E::Member_Int}, false}, {{E::Member_Int}, false}},
        {{{E::Member_Naturals}, true}, {{E::Member_Int}, false}},
        {{{E::Member_String}, false}, {{E::Member_Int}, false}},
    };
    for (const auto& paths : cases)
    {
        CMwCmdParamAccess& bad = NewAccess();
        for (const auto& [ids, indexed] : paths)
            bad.AddPath(static_cast<u32>(ids.size()), ids.data(), indexed);
        EXPECT_EQ(Resolve(bad), 0u);
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptMemberAccessTest, StartsFromAVariableOrAnExpression)
{
    CMwCmdParamAccess& variable = NewAccess();
    // "node" is the Class variable the fixture declared on m_Main and set to the example.
    variable.SetStartVariable("node");
    variable.AddPath({E::Member_Owner});
    variable.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(variable), 1u);
    EXPECT_EQ(variable.m_ResolvedNod, m_Example->m_Owner);
    // The variable is read at each resolution: the owner has no owner.
    m_Main->FindLiveVariable(CFastString("node"))->SetNod(m_Example->m_Owner);
    EXPECT_EQ(Resolve(variable), 0u);
    EXPECT_EQ(TakeLog(), NullNodLine);

    // A name no block declares: a null start node, never a missing variable.
    CMwCmdParamAccess& missing = NewAccess();
    missing.SetStartVariable("nowhere");
    missing.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(missing), 0u);
    // When no block declares the name, m_StartVariable stays null and the walk starts at a null
    // node, logging the same line as other null nodes.
    EXPECT_EQ(missing.m_StartVariable, nullptr);
    EXPECT_EQ(TakeLog(), NullNodLine);

    CMwCmdParamAccess& expression = NewAccess();
    // CMwCmdExpClassThis evaluates to the record's this node, so the walk starts at the example.
    expression.SetStartExpression(new CMwCmdExpClassThis);
    expression.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(expression), 1u);
    EXPECT_EQ(expression.m_ResolvedNod, m_Example.Get());
    CFastBuffer<CMwCmdScript*> children;
    expression.SetIndex(0, NewInt(1));
    expression.GetScriptChildren(children);
    // The children are the start expression and the index expression set just above, giving 2.
    EXPECT_EQ(children.GetCount(), 2u);
}

// A record written and read back in one form (binary or text).
std::vector<u8> WriteAccess(CMwCmdParamAccess& access, bool current, bool text)
{
    // The chunk ids passed are CMwCmdExpNumParam's class id from the class table, 0x01048000, for
    // the old form, and that id plus one for the current form.
    CScriptTestArchive out(true, text);
    if (current)
        access.Archive(out, 0x01048001);
    else
        access.ArchiveOld(out, 0x01048000);
    return out.Bytes();
}

// This must be called with the same current and text flags the bytes were written with, since each
// pair selects its own layout.
void ReadAccess(CMwCmdParamAccess& access, const std::vector<u8>& bytes, bool current, bool text)
{
    CScriptTestArchive in(bytes, true, text);
    if (current)
        access.Archive(in, 0x01048001);
    else
        access.ArchiveOld(in, 0x01048000);
}

// Round-trips a two-path record (an indexed Nods path, then String) in all four combinations of
// binary or text and old or current form.
TEST_F(ScriptMemberAccessTest, BothArchiveFormsRoundTrip)
{
    for (const bool text : {false, true})
    {
        for (const bool current : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "text " << text << " current " << current);
            CMwCmdParamAccess access(m_Owner);
            access.SetStartVariable("node");
            // A start expression is set only for the current form; the read-back below expects
            // none after an old-form read.
            if (current)
                access.SetStartExpression(new CMwCmdExpClassThis);
            access.AddPath({E::Member_Nods}, true);
            access.AddPath({E::Member_String});
            access.SetIndex(0, NewInt(0));
            const std::vector<u8> bytes = WriteAccess(access, current, text);
            if (current && !text)
            {
                EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0); // the version word
            }

            CMwCmdParamAccess read(m_Owner);
            ReadAccess(read, bytes, current, text);
            EXPECT_EQ(read.m_FromThis, 0u);
            EXPECT_STREQ(read.m_VariableName.GetText(), "node");
            EXPECT_EQ(read.m_StartExp.Get() != nullptr, current);
            ASSERT_EQ(read.m_Paths.GetCount(), 2u);
            // IsEqual compares each read-back path with the path it was written from.
            EXPECT_TRUE(read.m_Paths[0]->IsEqual(*access.m_Paths[0]));
            EXPECT_TRUE(read.m_Paths[1]->IsEqual(*access.m_Paths[1]));
            ASSERT_EQ(read.m_Indexes.GetCount(), 1u);
            // The loaded index expression must have exactly one reference, the one held by the
            // record that read it.
            EXPECT_EQ(read.m_Indexes[0]->GetRefCount(), 1u);
            // The read record is then prepared and resolved exactly like the original, and must
            // also reach the owner as element 0 of Nods.
            read.Bind(m_Main.Get());
            read.SetThisNod(m_Example.Get());
            read.RunIndexes();
            EXPECT_EQ(read.Resolve(), 1u);
            EXPECT_EQ(read.m_ResolvedNod, m_Example->m_Owner);
        }
    }
}

TEST_F(ScriptMemberAccessTest, RecordsWithoutPathsOrWithOddIndexCountsAreRefused)
{
    // Writes the record in the current binary form and expects reading it back to throw
    // CClassicBufferException.
    const auto refused = [&](CMwCmdParamAccess& access)
    {
        CMwCmdParamAccess read(m_Owner);
        EXPECT_THROW(ReadAccess(read, WriteAccess(access, true, false), true, false),
                     CClassicBufferException);
    };
    CMwCmdParamAccess none(m_Owner);
    refused(none);
    CMwCmdParamAccess twoPathsNoIndex(m_Owner);
    twoPathsNoIndex.AddPath({E::Member_Owner});
    twoPathsNoIndex.AddPath({E::Member_Int});
    // Clearing leaves no index slots for two paths, breaking the count the reader requires to
    // match the number of paths.
    twoPathsNoIndex.m_Indexes.Clear();
    refused(twoPathsNoIndex);
    CMwCmdParamAccess tooManyIndices(m_Owner);
    tooManyIndices.AddPath({E::Member_Int});
    // Setting index 1 on a one-path record makes two index slots for one path.
    tooManyIndices.SetIndex(1, NewInt(0));
    refused(tooManyIndices);
    CMwCmdParamAccess emptyPath(m_Owner);
    // A path with no members is appended straight into m_Paths, bypassing AddPath.
    emptyPath.m_Paths.Add(CMwNodRef<CMwMemberPath>(new CMwMemberPath));
    refused(emptyPath);

    // A path not followed by its end mark.
    CMwCmdParamAccess good(m_Owner);
    good.AddPath({E::Member_Int});
    std::vector<u8> bytes = WriteAccess(good, true, false);
    // Flipping the low bit of the last byte corrupts the mark that must follow the path.
    bytes[bytes.size() - 1] ^= 1;
    CMwCmdParamAccess read(m_Owner);
    EXPECT_THROW(ReadAccess(read, bytes, true, false), CClassicBufferException);
    // Clears whatever the failed reads may have logged.
    TakeLog();
}

TEST_F(ScriptMemberAccessTest, RightsAreTestedAndARefusalLogsOnce)
{
    // m_Hidden is given the example so that the walk through Hidden has a node to reach if the
    // right check let it pass.
    CMwNodRef<T> nod(new T);
    nod->m_Hidden = m_Example.Get();
    m_Main->FindLiveVariable(CFastString("node"))->SetNod(nod.Get());
    CMwCmdParamAccess& readOnly = NewAccess();
    readOnly.SetStartVariable("node");
    readOnly.AddPath({T::Member_ReadOnly});
    ASSERT_EQ(Resolve(readOnly), 1u);
    EXPECT_EQ(readOnly.TestRights(MwAccess_Read), 1u);
    // The write test is repeated to show that the refusal logs only on the first failing check,
    // giving the single line expected below.
    EXPECT_EQ(readOnly.TestRights(MwAccess_Write), 0u);
    EXPECT_EQ(readOnly.TestRights(MwAccess_Write), 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 02) /ReadOnly\r\n");

    // A container's elements have their rights, the container its own.
    CMwCmdParamAccess& naturals = NewAccess();
    naturals.SetStartVariable("node");
    naturals.AddPath({T::Member_Naturals});
    EXPECT_EQ(naturals.TestRights(MwAccess_Add), 1u);
    // The second argument asks for the rights of the container's elements rather than the
    // container's own rights. Add is allowed on the container but refused for its elements,
    // logging right 04.
    EXPECT_EQ(naturals.TestRights(MwAccess_Add, true), 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 04) /Naturals\r\n");

    // A node reference without the read right is not walked through.
    CMwCmdParamAccess& hidden = NewAccess();
    hidden.SetStartVariable("node");
    hidden.AddPath({T::Member_Hidden});
    hidden.AddPath({E::Member_Int});
    // The Hidden step lacks the read right, so resolution fails. Resolving twice still yields one
    // logged refusal.
    EXPECT_EQ(Resolve(hidden), 0u);
    EXPECT_EQ(Resolve(hidden), 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 01) /Hidden\r\n");
}

// Builds paths by hand and checks whether the value at a path's end fits an expression kind and
// numeric sub-kind, without any node or block.
TEST(ScriptPathFit, ValueAtThePathEndAgainstTheExpressionKind)
{
    struct SCase
    {
        // Member elements hold a member info pointer cast to uptr; index elements hold the index
        // number itself.
        std::vector<std::pair<uptr, u32>> m_Elements; // first element first
        s32 m_Kind;
        u32 m_NumKind;
        bool m_Fits;
    };
    // Turns a member id into a member element by looking up its info. The path stores the info
    // pointer, not the id.
    const auto m = [](u32 id) {
        return std::pair<uptr, u32>(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(id)),
                                    MwPathKind_Member);
    };
    const auto i = [](u32 index) { return std::pair<uptr, u32>(index, MwPathKind_Index); };
    const SCase cases[] = {
        {{m(E::Member_Int)}, MwExpKind_Num, 0, true},
        {{m(E::Member_Nat)}, MwExpKind_Bool, 0, true},
        {{m(E::Member_Real)}, MwExpKind_Enum, 0, true},
        {{m(E::Member_Int)}, MwExpKind_String, 0, false},
        {{m(E::Member_String)}, MwExpKind_String, 0, true},
        {{m(E::Member_String)}, MwExpKind_Num, 0, false},
        {{m(E::Member_String)}, MwExpKind_Num, 5, true}, // kinds that touch nothing
        {{m(E::Member_Vec3)}, MwExpKind_Vec3, 0, true},
        {{m(E::Member_Vec3)}, MwExpKind_Iso4, 0, false},
        {{m(E::Member_Vec2)}, MwExpKind_Vec3, 0, false},
        {{m(E::Member_Vec3), i(2)}, MwExpKind_Num, 0, true},
        {{m(E::Member_Vec3), i(MwPathIndex_Length)}, MwExpKind_Num, 0, true},
        {{m(E::Member_Color)}, MwExpKind_Vec3, 0, true},
        {{m(E::Member_Iso4)}, MwExpKind_Iso4, 0, true},
        {{m(E::Member_Iso4), i(11)}, MwExpKind_Num, 0, true},
        {{m(E::Member_Iso3)}, MwExpKind_Iso4, 0, false},
        {{m(E::Member_Owner)}, MwExpKind_Class, 0, true},
        {{m(E::Member_Int)}, MwExpKind_Class, 0, false},
        {{m(E::Member_Nods), i(0)}, MwExpKind_Class, 0, true},
        {{m(E::Member_Nods)}, MwExpKind_Class, 0, false},
        {{m(E::Member_Nods)}, MwExpKind_Num, 10, true},
        {{m(E::Member_Naturals)}, MwExpKind_Num, 0, false},
        {{m(E::Member_Naturals), i(1)}, MwExpKind_Num, 0, true},
        {{m(E::Member_Naturals), i(1)}, MwExpKind_Num, 11, false},
        {{m(E::Member_Strings), i(1)}, MwExpKind_String, 0, true},
        {{m(E::Member_Owner), m(E::Member_Strings), i(1)}, MwExpKind_String, 0, true},
        {{m(T::Member_Vec3s), i(1), i(2)}, MwExpKind_Num, 0, true},
        {{m(T::Member_Vec3s), i(1)}, MwExpKind_Vec3, 0, true},
        {{m(T::Member_Pointer)}, MwExpKind_Num, 0, false},
        {{m(E::Member_Proc)}, MwExpKind_Num, 0, false},
        {{m(E::Member_Int), i(0)}, MwExpKind_Num, 0, false},
    };
    for (const SCase& c : cases)
    {
        // The path is created sized for its element count and then filled in order, first element
        // first.
        CMwMemberPath path(static_cast<u32>(c.m_Elements.size()));
        for (const auto& [value, kind] : c.m_Elements)
            path.Append(value, kind);
        CFastString text;
        // The path's text form labels the trace, so a failing case names its path.
        path.ToText(text);
        SCOPED_TRACE(testing::Message() << text.GetText() << " kind " << c.m_Kind << "/" << c.m_NumKind);
        EXPECT_EQ(ScriptPathFitsKind(path, c.m_Kind, c.m_NumKind), c.m_Fits);
    }

    // Elements added to or removed from a container.
    const auto fitsElement = [&](u32 member, s32 kind)
    {
        CMwMemberPath path;
        path.SetFromMemberIds({member});
        return ScriptPathElementFitsKind(path, kind);
    };
    EXPECT_TRUE(fitsElement(E::Member_Nods, MwExpKind_Class));
    EXPECT_TRUE(fitsElement(E::Member_Naturals, MwExpKind_Num));
    EXPECT_TRUE(fitsElement(E::Member_Strings, MwExpKind_String));
    EXPECT_FALSE(fitsElement(E::Member_Strings, MwExpKind_Num));
    EXPECT_FALSE(fitsElement(E::Member_Int, MwExpKind_Num));
    EXPECT_FALSE(fitsElement(T::Member_Colors, MwExpKind_Vec2));
}
// ---------------------------------------------------------------------------
// Member reads.

class ScriptMemberReadTest : public ScriptMemberAccessTest
{
protected:
    // A read of the this node's member path (first step first), bound and
    // given the this node.
    template <class R>
    R* ReadSteps(std::initializer_list<std::initializer_list<u32>> paths)
    {
        // The read is owned by m_Reads through a CMwNodRef. Each inner list becomes one unindexed
        // path, and the read gets m_Main as parent block and the example as this node.
        R* read = new R;
        m_Reads.emplace_back(read);
        for (std::initializer_list<u32> ids : paths)
            read->m_Access.AddPath(ids);
        read->SetParentBlock(m_Main.Get());
        read->SetThisNod(m_Example.Get());
        return read;
    }
    template <class R>
    R* Read(std::initializer_list<u32> ids)
    {
        return ReadSteps<R>({ids});
    }
    // m_AccessKind selects how a Num read takes its value. In these tests: 0 and 1 read as
    // Integer, 2 reads as Real, and 10 to 12 count a container.
    CMwCmdExpNumParam* NumRead(std::initializer_list<std::initializer_list<u32>> paths, u32 kind)
    {
        CMwCmdExpNumParam* read = ReadSteps<CMwCmdExpNumParam>(paths);
        read->m_AccessKind = kind;
        return read;
    }

    std::vector<CMwNodRef<CMwCmdExp>> m_Reads;
};

TEST_F(ScriptMemberReadTest, EachClassReadsItsMember)
{
    m_Example->m_Bool = 0;
    m_Example->m_Int = -12;
    m_Example->m_Nat = 0xFFFFFFFFu;
    m_Example->m_Real = 2.5f;
    m_Example->m_Enum = 2;
    m_Example->m_Vec2 = {1.0f, 2.0f};
    m_Example->m_Vec3 = {3.0f, 4.0f, 5.0f};
    m_Example->m_Iso4.SetTranslation(6.0f, 7.0f, 8.0f);

    CMwCmdExpBoolParam* b = Read<CMwCmdExpBoolParam>({E::Member_Bool});
    // The flag is preset to 1 so that Run visibly overwrites it with the member's 0.
    b->m_Bool = 1;
    b->Run();
    EXPECT_EQ(b->m_Bool, 0u);
    EXPECT_EQ(b->IsReadOnly(), 0u); // it can be written back

    struct SNum
    {
        u32 m_Member;
        u32 m_Kind;
        u32 m_Type;
        u32 m_Value;
    };
    // Nat 0xFFFFFFFF read with kind 1 keeps its bit pattern as an Integer, so GetInteger gives -1.
    // Real is stored as the float's bits, std::bit_cast<u32>(2.5f). Kinds 3 and 13 leave the
    // preset Real 77 untouched.
    const SNum nums[] = {
        {E::Member_Int, 0, CMwCmdExpNum::Type_Integer, static_cast<u32>(-12)},
        {E::Member_Nat, 1, CMwCmdExpNum::Type_Integer, 0xFFFFFFFFu}, // the Integer -1
        {E::Member_Real, 2, CMwCmdExpNum::Type_Real, std::bit_cast<u32>(2.5f)},
        {E::Member_Int, 3, CMwCmdExpNum::Type_Real, 77u}, // kinds 3 to 9 change nothing
        {E::Member_Int, 13, CMwCmdExpNum::Type_Real, 77u},
    };
    for (const SNum& c : nums)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.m_Kind);
        CMwCmdExpNumParam* n = NumRead({{c.m_Member}}, c.m_Kind);
        // Presetting Real 77 makes any kind that writes nothing show up as an unchanged value.
        n->m_Type = CMwCmdExpNum::Type_Real;
        n->m_Value = 77;
        n->Run();
        EXPECT_EQ(n->m_Type, c.m_Type);
        EXPECT_EQ(n->m_Value, c.m_Value);
    }
    CMwCmdExpNumParam* minusOne = NumRead({{E::Member_Nat}}, 1);
    minusOne->Run();
    EXPECT_EQ(minusOne->GetInteger(), -1);

    CMwCmdExpEnumParam* e = Read<CMwCmdExpEnumParam>({E::Member_Enum});
    e->Run();
    EXPECT_EQ(e->m_Value, 2u);

    CMwCmdExpVec2Param* v2 = Read<CMwCmdExpVec2Param>({E::Member_Vec2});
    v2->Run();
    EXPECT_EQ(v2->m_Value.y, 2.0f);
    CMwCmdExpVec3Param* v3 = Read<CMwCmdExpVec3Param>({E::Member_Vec3});
    v3->Run();
    EXPECT_EQ(v3->m_Value.z, 5.0f);
    CMwCmdExpVec3Param* color = Read<CMwCmdExpVec3Param>({E::Member_Color});
    color->Run();
    EXPECT_EQ(color->m_Value.z, 1.0f);
    CMwCmdExpIso4Param* iso = Read<CMwCmdExpIso4Param>({E::Member_Iso4});
    iso->Run();
    // memcmp compares every byte of the two Iso4 values, not only the translation set above.
    EXPECT_EQ(std::memcmp(&iso->m_Value, &m_Example->m_Iso4, sizeof(GmIso4)), 0);

    // A string read copies: the member changing later does not change it.
    CMwCmdExpStringParam* s = Read<CMwCmdExpStringParam>({E::Member_String});
    s->Run();
    m_Example->m_String.Set("changed");
    EXPECT_STREQ(s->m_String.GetText(), "Hello World");
    s->Run();
    EXPECT_STREQ(s->m_String.GetText(), "changed");

    // A node of the expected class, or of an unrelated one (null).
    CMwCmdExpClassParam* owner = Read<CMwCmdExpClassParam>({E::Member_Owner});
    // The owner is a CMwExample, so it passes the expected-class check. Expecting CBlockVariable
    // makes the same read yield null.
    owner->SetExpectedClassId(CMwExample::ClassId);
    owner->Run();
    EXPECT_EQ(owner->GetValue(), m_Example->m_Owner);
    CMwCmdExpClassParam* unrelated = Read<CMwCmdExpClassParam>({E::Member_Owner});
    unrelated->SetExpectedClassId(CBlockVariable::ClassId);
    unrelated->Run();
    EXPECT_EQ(unrelated->GetValue(), nullptr);
    // An element of a node container, picked by an index expression.
    auto* element = new CMwCmdExpClassParam;
    m_Reads.emplace_back(element);
    element->m_Access.AddPath({E::Member_Nods}, true);
    element->m_Access.SetIndex(0, NewInt(0));
    element->SetParentBlock(m_Main.Get());
    element->SetExpectedClassId(CMwNod::ClassId);
    element->Run();
    EXPECT_EQ(element->GetValue(), m_Example->m_Owner);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptMemberReadTest, ContainerCountsByTheMemberLayout)
{
    // The counts come from a test node whose containers use different layouts: 3 Nods, 4 Naturals,
    // 5 Integers and 2 Colors.
    CMwNodRef<T> nod(new T);
    m_Main->FindLiveVariable(CFastString("node"))->SetNod(nod.Get());
    for (u32 i = 0; i < 3; ++i)
        nod->m_Nods.Add(m_Example.Get());
    nod->m_Naturals.SetCount(4);
    for (s32 i = 0; i < 5; ++i)
        nod->m_Integers.m_Elements.Add(i);
    nod->m_Colors.SetCount(2);
    struct SCase
    {
        u32 m_Member;
        u32 m_Kind;
        u32 m_Count;
    };
    // The count kind must match the container's layout: 10 for a fast buffer, 11 for an exact
    // array, 12 for a bucket buffer. Colors under kind 10 gives no count, leaving the preset 99.
    const SCase cases[] = {
        {T::Member_Nods, 10, 3},     // fast buffer
        {T::Member_Naturals, 11, 4}, // exact array
        {T::Member_Integers, 12, 5}, // bucket buffer
        {T::Member_Colors, 10, 99},  // colours: no count
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Member);
        CMwCmdExpNumParam* count = NumRead({{c.m_Member}}, c.m_Kind);
        count->m_Access.SetStartVariable("node");
        count->SetParentBlock(m_Main.Get());
        count->m_Type = CMwCmdExpNum::Type_Real; // as the file set it
        count->m_Value = 99;
        count->Run();
        // A count changes only m_Value; the preset Real type is kept.
        EXPECT_EQ(count->m_Type, CMwCmdExpNum::Type_Real);
        EXPECT_EQ(count->m_Value, c.m_Count);
    }
    // The example's own containers.
    CMwCmdExpNumParam* strings = NumRead({{E::Member_Strings}}, 10);
    strings->Run();
    EXPECT_EQ(strings->m_Value, 2u);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptMemberReadTest, FailuresKeepThePreviousValue)
{
    // Reads the owner's Bool through the Owner step. The value read is 1 here and must stay 1 once
    // the step fails.
    CMwCmdExpBoolParam* b = ReadSteps<CMwCmdExpBoolParam>({{E::Member_Owner}, {E::Member_Bool}});
    b->Run();
    EXPECT_EQ(b->m_Bool, 1u);
    CMwCmdExpClassParam* c = ReadSteps<CMwCmdExpClassParam>({{E::Member_Owner}, {E::Member_Owner}});
    c->SetExpectedClassId(CMwNod::ClassId);
    // The Class read is preset with a value so that its result after the failed walk can be
    // checked.
    c->SetValue(&m_Example);
    m_Example->m_Owner = nullptr; // the example still holds the owner it made
    b->Run();
    EXPECT_EQ(b->m_Bool, 1u);
    EXPECT_EQ(TakeLog(), NullNodLine);
    c->Run();
    // Unlike the Bool read, the Class read ends with null after the failed walk.
    EXPECT_EQ(c->GetValue(), nullptr);
    EXPECT_EQ(TakeLog(), NullNodLine);

    // A path of another class: silent, the value kept.
    CMwCmdExpNumParam* other = NumRead({{T::Member_ReadOnly}}, 0);
    other->SetInteger(4);
    other->Run();
    EXPECT_EQ(other->GetInteger(), 4);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptMemberReadTest, ValuesOfAnotherTypeOrWithoutTheRightAreNotRead)
{
    // A String read of an integer, an Iso4 read of a Vec3, a count of a value.
    CMwCmdExpStringParam* text = Read<CMwCmdExpStringParam>({E::Member_Int});
    text->m_String.Set("kept");
    text->Run();
    text->Run();
    EXPECT_STREQ(text->m_String.GetText(), "kept");
    EXPECT_EQ(TakeLog(), "Script Warning : Param type mismatch (kind 5) /Int\r\n");
    CMwCmdExpIso4Param* iso = Read<CMwCmdExpIso4Param>({E::Member_Vec3});
    iso->m_Value.SetTranslation(1.0f, 2.0f, 3.0f);
    iso->Run();
    // The Iso4 read of a Vec3 leaves the preset translation in place.
    EXPECT_EQ(iso->m_Value.m_Trans.z, 3.0f);
    // Count kind 10 applied to a plain integer is a mismatch: m_Value stays 0 and kind 4 is
    // logged.
    CMwCmdExpNumParam* count = NumRead({{E::Member_Int}}, 10);
    count->Run();
    EXPECT_EQ(count->m_Value, 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param type mismatch (kind 3) /Vec3\r\n"
                         "Script Warning : Param type mismatch (kind 4) /Int\r\n");

    CMwNodRef<T> nod(new T);
    m_Main->FindLiveVariable(CFastString("node"))->SetNod(nod.Get());
    CMwCmdExpNumParam* hidden = NumRead({{T::Member_WriteOnly}}, 0);
    hidden->m_Access.SetStartVariable("node");
    hidden->SetParentBlock(m_Main.Get());
    // WriteOnly lacks the read right, so two runs log the refusal once and the value stays 0.
    hidden->Run();
    hidden->Run();
    EXPECT_EQ(hidden->m_Value, 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 01) /WriteOnly\r\n");
}

TEST_F(ScriptMemberReadTest, WriteBackSetsTheLastResolvedMember)
{
    // WriteBack writes to the node resolved by the last Run, here the owner. The example's own Int
    // stays 0.
    CMwCmdExpNumParam* n = NumRead({{E::Member_Owner}, {E::Member_Int}}, 0);
    n->Run();
    n->SetInteger(31);
    n->WriteBack();
    EXPECT_EQ(static_cast<CMwExample*>(m_Example->m_Owner)->m_Int, 31);
    EXPECT_EQ(m_Example->m_Int, 0);
    // A count is never written back.
    CMwCmdExpNumParam* count = NumRead({{E::Member_Naturals}}, 10);
    count->Run();
    // A count read's WriteBack leaves the container untouched, so Naturals keeps its 2 elements.
    count->WriteBack();
    EXPECT_EQ(m_Example->m_Naturals.GetCount(), 2u);

    // A Class read hands the node itself.
    CMwCmdExpClassParam* c = Read<CMwCmdExpClassParam>({E::Member_Owner});
    c->SetExpectedClassId(CMwExample::ClassId);
    c->Run();
    CMwNod* self = m_Example.Get();
    c->SetValue(&self);
    // The node the example made is kept and restored after the test points Owner at the example
    // itself.
    CMwNod* made = m_Example->m_Owner;
    c->WriteBack();
    EXPECT_EQ(m_Example->m_Owner, m_Example.Get());
    m_Example->m_Owner = made;

    // A read-only member is not written back; a read never resolved has no node.
    CMwNodRef<T> nod(new T);
    m_Main->FindLiveVariable(CFastString("node"))->SetNod(nod.Get());
    CMwCmdExpNumParam* readOnly = NumRead({{T::Member_ReadOnly}}, 0);
    readOnly->m_Access.SetStartVariable("node");
    readOnly->SetParentBlock(m_Main.Get());
    // The read right lets Run fetch 7, but WriteBack is refused, leaving 7 and logging right 02.
    readOnly->Run();
    EXPECT_EQ(readOnly->GetInteger(), 7);
    readOnly->SetInteger(9);
    readOnly->WriteBack();
    EXPECT_EQ(nod->m_ReadOnly, 7);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 02) /ReadOnly\r\n");
    // This read is never run, so it has no resolved node and WriteBack changes nothing.
    CMwCmdExpNumParam* never = NumRead({{E::Member_Int}}, 0);
    never->SetInteger(5);
    never->WriteBack();
    EXPECT_EQ(m_Example->m_Int, 0);
}

// Bytes of a member read saved in the older form: its parent chunk as the
// current form has it, then the old chunk (the record's older form and, for
// a Num read, the access kind).
std::vector<u8> SaveOldForm(CMwCmdExp* read, CMwCmdParamAccess& access, u32 parentChunk, u32 oldChunk,
                            const u32* accessKind)
{
    // Builds by hand the older form, which SaveScriptNod does not produce. The layout is: tag 0,
    // the class id, the parent chunk id and body, the old chunk id with the record's old form,
    // then the optional access kind and the end mark.
    CScriptTestArchive ar(true, false);
    u32 tag = 0, classId = read->GetClassId(), chunk = parentChunk;
    ar.ArchiveNat32(&tag, 1, true);
    ar.ArchiveNat32(&classId, 1, true);
    ar.ArchiveNat32(&chunk, 1, true);
    read->ArchiveChunk(ar, parentChunk);
    chunk = oldChunk;
    ar.ArchiveNat32(&chunk, 1, true);
    access.ArchiveOld(ar, oldChunk);
    if (accessKind)
    {
        u32 kind = *accessKind;
        // The access kind is written with the call's default arguments, unlike the header and
        // chunk words.
        ar.ArchiveNat32(&kind);
    }
    u32 end = MwChunk_End;
    ar.ArchiveNat32(&end, 1, true);
    return ar.Bytes();
}

TEST_F(ScriptMemberReadTest, ChunksWriteTheParentBodyAndTheCurrentForm)
{
    struct SCase
    {
        CMwCmdExp* m_Read;
        u32 m_ParentChunk;
        // For example, the Enum read has a 2-word parent body, so its current chunk id, class id
        // plus one, sits at word 3 + 2 = 5.
        u32 m_ParentWords; // the parent chunk's body in words
    };
    CMwCmdExpNumParam* num = NumRead({{E::Member_Int}}, 2);
    num->m_Type = CMwCmdExpNum::Type_Real;
    CMwCmdExpEnumParam* e = Read<CMwCmdExpEnumParam>({E::Member_Enum});
    e->m_Enum = CMwMemberInfo::FromMemberId(E::Member_Enum)->AsEnum();
    e->m_Value = 1;
    CMwCmdExpClassParam* c = Read<CMwCmdExpClassParam>({E::Member_Owner});
    c->SetExpectedClassId(CMwExample::ClassId);
    const SCase cases[] = {
        {Read<CMwCmdExpBoolParam>({E::Member_Bool}), CMwCmdExpBool::ClassId, 0},
        {num, CMwCmdExpNum::ClassId, 1},
        {Read<CMwCmdExpStringParam>({E::Member_String}), CMwCmdExpString::ClassId, 0},
        {e, CMwCmdExpEnum::ClassId, 2},
        {c, CMwCmdExpClass::ClassId, 1},
        {Read<CMwCmdExpVec2Param>({E::Member_Vec2}), CMwCmdExpVec2::ClassId, 0},
        {Read<CMwCmdExpVec3Param>({E::Member_Vec3}), CMwCmdExpVec3::ClassId, 0},
        {Read<CMwCmdExpIso4Param>({E::Member_Iso4}), CMwCmdExpIso4::ClassId, 0},
    };
    for (const SCase& k : cases)
    {
        const u32 classId = k.m_Read->GetClassId();
        SCOPED_TRACE(testing::Message() << std::hex << classId);
        // Word 0 is the tag and word 1 the class id, so word 2 is the parent chunk id.
        const std::vector<u8> bytes = SaveScriptNod(k.m_Read);
        // Tag, class id, the parent chunk, then the current chunk.
        EXPECT_EQ(Word(bytes, 2), k.m_ParentChunk);
        EXPECT_EQ(Word(bytes, 3 + k.m_ParentWords), classId + 1);
        EXPECT_EQ(Word(bytes, bytes.size() / 4 - 1), static_cast<u32>(MwChunk_End));

        CMwNodRef<CMwNod> back = LoadScriptNod(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetClassId(), classId);
        // Loading and saving again must reproduce the bytes exactly.
        EXPECT_EQ(SaveScriptNod(back.Get()), bytes);
    }
    // The Num read ends both own chunks with its access kind.
    const std::vector<u8> numBytes = SaveScriptNod(num);
    // In the Num read, the access kind 2 is the last word before the end mark.
    EXPECT_EQ(Word(numBytes, numBytes.size() / 4 - 2), 2u);
    const u32 kind = 2;
    CMwNodRef<CMwNod> old = LoadScriptNod(
        SaveOldForm(num, num->m_Access, CMwCmdExpNum::ClassId, CMwCmdExpNumParam::ClassId, &kind));
    ASSERT_TRUE(old);
    auto* oldNum = static_cast<CMwCmdExpNumParam*>(old.Get());
    EXPECT_EQ(oldNum->m_AccessKind, 2u);
    EXPECT_EQ(oldNum->m_Type, CMwCmdExpNum::Type_Real);
    // The old-form bytes load with the kind and Type intact, and saving again writes the current
    // form, identical to numBytes.
    EXPECT_EQ(SaveScriptNod(oldNum), numBytes);
    CMwNodRef<CMwNod> oldClass = LoadScriptNod(
        SaveOldForm(c, c->m_Access, CMwCmdExpClass::ClassId, CMwCmdExpClassParam::ClassId, nullptr));
    ASSERT_TRUE(oldClass);
    // The Class read's old form carries no access kind, yet the expected class id still survives
    // loading.
    EXPECT_EQ(static_cast<CMwCmdExpClassParam*>(oldClass.Get())->GetExpectedClassId(), CMwExample::ClassId);
}
} // namespace
