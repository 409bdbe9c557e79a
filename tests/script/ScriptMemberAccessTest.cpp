// The member-access record: where walks start, steps and indices, null nodes
// and paths that do not fit, both archive forms, access rights and the value
// fit of a path's end.
#include "ScriptMemberTestNod.h"
#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwCmdParamAccess.h"

#include <gtest/gtest.h>

namespace
{
using E = CMwExample;
using T = CScriptMemberTestNod;

const std::string NullNodLine = std::string(ScriptParamNullNodText) + "\r\n";

// A main block running on an example that has an owner (and that owner as
// the one node of its Nods), with a static Class variable "node" holding the
// example, and a statement that owns the records under test.
class ScriptMemberAccessTest : public testing::Test
{
protected:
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

    CMwCmdParamAccess& NewAccess()
    {
        m_Accesses.push_back(std::make_unique<CMwCmdParamAccess>(m_Owner));
        return *m_Accesses.back();
    }
    u32 Resolve(CMwCmdParamAccess& access)
    {
        access.Bind(m_Main.Get());
        access.SetThisNod(m_Example.Get());
        access.RunIndexes();
        return access.Resolve();
    }

    CMwNodRef<CMwExample> m_Example;
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    CTestStatement* m_Owner = new CTestStatement([](CTestStatement&) {});
    std::vector<std::unique_ptr<CMwCmdParamAccess>> m_Accesses;
};

TEST_F(ScriptMemberAccessTest, WalksFromTheThisNodeThroughStepsAndIndices)
{
    // One path: no step, the this node owns the member.
    CMwCmdParamAccess& single = NewAccess();
    CMwMemberPath* last = single.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(single), 1u);
    EXPECT_EQ(single.m_ResolvedNod, m_Example.Get());
    EXPECT_EQ(last->GetCursor(), 0);

    // A node reference, then the member.
    CMwCmdParamAccess& owner = NewAccess();
    owner.AddPath({E::Member_Owner});
    owner.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(owner), 1u);
    EXPECT_EQ(owner.m_ResolvedNod, m_Example->m_Owner);

    // An element of a node container chosen by an index expression, then a
    // component of a vector chosen by the last index (as many as paths).
    CMwCmdParamAccess& indexed = NewAccess();
    CMwMemberPath* nods = indexed.AddPath({E::Member_Nods}, true);
    CMwMemberPath* vec = indexed.AddPath({E::Member_Vec3}, true);
    CMwCmdExpNum* element = NewInt(0);
    indexed.SetIndex(0, element);
    indexed.SetIndex(1, NewInt(2));
    EXPECT_EQ(Resolve(indexed), 1u);
    EXPECT_EQ(indexed.m_ResolvedNod, m_Example->m_Owner);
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
    m_Example->m_Owner = nullptr; // the example still holds the owner it made
    EXPECT_EQ(Resolve(access), 0u);
    EXPECT_EQ(access.m_ResolvedNod, nullptr);
    EXPECT_EQ(TakeLog(), NullNodLine);

    // A record whose owner is in no block has no this node.
    CMwNodRef<CTestStatement> loose(new CTestStatement([](CTestStatement&) {}));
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
    EXPECT_EQ(missing.m_StartVariable, nullptr);
    EXPECT_EQ(TakeLog(), NullNodLine);

    CMwCmdParamAccess& expression = NewAccess();
    expression.SetStartExpression(new CMwCmdExpClassThis);
    expression.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(expression), 1u);
    EXPECT_EQ(expression.m_ResolvedNod, m_Example.Get());
    CFastBuffer<CMwCmdScript*> children;
    expression.SetIndex(0, NewInt(1));
    expression.GetScriptChildren(children);
    EXPECT_EQ(children.GetCount(), 2u);
}

// A record written and read back in one form (binary or text).
std::vector<u8> WriteAccess(CMwCmdParamAccess& access, bool current, bool text)
{
    CScriptTestArchive out(true, text);
    if (current)
        access.Archive(out, 0x01048001);
    else
        access.ArchiveOld(out, 0x01048000);
    return out.Bytes();
}

void ReadAccess(CMwCmdParamAccess& access, const std::vector<u8>& bytes, bool current, bool text)
{
    CScriptTestArchive in(bytes, true, text);
    if (current)
        access.Archive(in, 0x01048001);
    else
        access.ArchiveOld(in, 0x01048000);
}

TEST_F(ScriptMemberAccessTest, BothArchiveFormsRoundTrip)
{
    for (const bool text : {false, true})
    {
        for (const bool current : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "text " << text << " current " << current);
            CMwCmdParamAccess access(m_Owner);
            access.SetStartVariable("node");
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
            EXPECT_TRUE(read.m_Paths[0]->IsEqual(*access.m_Paths[0]));
            EXPECT_TRUE(read.m_Paths[1]->IsEqual(*access.m_Paths[1]));
            ASSERT_EQ(read.m_Indexes.GetCount(), 1u);
            EXPECT_EQ(read.m_Indexes[0]->GetRefCount(), 1u);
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
    refused(twoPathsNoIndex);
    CMwCmdParamAccess tooManyIndices(m_Owner);
    tooManyIndices.AddPath({E::Member_Int});
    tooManyIndices.SetIndex(1, NewInt(0));
    refused(tooManyIndices);
    CMwCmdParamAccess emptyPath(m_Owner);
    emptyPath.m_Paths.Add(CMwNodRef<CMwMemberPath>(new CMwMemberPath));
    refused(emptyPath);

    // A path not followed by its end mark.
    CMwCmdParamAccess good(m_Owner);
    good.AddPath({E::Member_Int});
    std::vector<u8> bytes = WriteAccess(good, true, false);
    bytes[bytes.size() - 1] ^= 1;
    CMwCmdParamAccess read(m_Owner);
    EXPECT_THROW(ReadAccess(read, bytes, true, false), CClassicBufferException);
    TakeLog();
}

TEST_F(ScriptMemberAccessTest, RightsAreTestedAndARefusalLogsOnce)
{
    CMwNodRef<T> nod(new T);
    nod->m_Hidden = m_Example.Get();
    m_Main->FindLiveVariable(CFastString("node"))->SetNod(nod.Get());
    CMwCmdParamAccess& readOnly = NewAccess();
    readOnly.SetStartVariable("node");
    readOnly.AddPath({T::Member_ReadOnly});
    ASSERT_EQ(Resolve(readOnly), 1u);
    EXPECT_EQ(readOnly.TestRights(MwAccess_Read), 1u);
    EXPECT_EQ(readOnly.TestRights(MwAccess_Write), 0u);
    EXPECT_EQ(readOnly.TestRights(MwAccess_Write), 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 02) /ReadOnly\r\n");

    // A container's elements have their rights, the container its own.
    CMwCmdParamAccess& naturals = NewAccess();
    naturals.SetStartVariable("node");
    naturals.AddPath({T::Member_Naturals});
    EXPECT_EQ(naturals.TestRights(MwAccess_Add), 1u);
    EXPECT_EQ(naturals.TestRights(MwAccess_Add, true), 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 04) /Naturals\r\n");

    // A node reference without the read right is not walked through.
    CMwCmdParamAccess& hidden = NewAccess();
    hidden.SetStartVariable("node");
    hidden.AddPath({T::Member_Hidden});
    hidden.AddPath({E::Member_Int});
    EXPECT_EQ(Resolve(hidden), 0u);
    EXPECT_EQ(Resolve(hidden), 0u);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 01) /Hidden\r\n");
}

TEST(ScriptPathFit, ValueAtThePathEndAgainstTheExpressionKind)
{
    struct SCase
    {
        std::vector<std::pair<uptr, u32>> m_Elements; // first element first
        s32 m_Kind;
        u32 m_NumKind;
        bool m_Fits;
    };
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
        CMwMemberPath path(static_cast<u32>(c.m_Elements.size()));
        for (const auto& [value, kind] : c.m_Elements)
            path.Append(value, kind);
        CFastString text;
        path.ToText(text);
        SCOPED_TRACE(testing::Message() << text.GetText() << " kind " << c.m_Kind << "/" << c.m_NumKind);
        EXPECT_EQ(ScriptPathFitsKind(path, c.m_Kind, c.m_NumKind), c.m_Fits);
    }
}
} // namespace
