// Extern variable nodes: their members and identifiers, reads and writes of
// the live variable by type through member paths, Class paths into the
// held node, the assigned flag, and the binding of the main block.
#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>

namespace
{

// A member path from member ids and index elements (-1: the length).
class CPath
{
public:
    // Member elements are appended before index elements, so CPath({id}, {2}) reads as the member
    // and then its component 2. Each index is cast through u32, so -1 becomes 0xFFFFFFFF, the
    // value the class comment calls the length.
    CPath(std::initializer_list<u32> memberIds, std::initializer_list<s64> indices = {})
    {
        // One slot per element, members plus indices, so the appends below need no regrowth.
        m_Path.Reserve(static_cast<u32>(memberIds.size() + indices.size()));
        for (u32 id : memberIds)
            m_Path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(id)), MwPathKind_Member);
        for (s64 index : indices)
            m_Path.Append(static_cast<uptr>(static_cast<u32>(index)), MwPathKind_Index);
    }
    // Rewinds the cursor on every access so the same CPath can be passed again, as the word test
    // does with ParamSet then ParamGet, and each call starts at the first element.
    CMwMemberPath* operator->()
    {
        m_Path.ResetCursor();
        return &m_Path;
    }
    // Same rewind as operator->; the tests pass this pointer straight to ParamGet, ParamSet,
    // ParamAdd and ParamSub.
    CMwMemberPath* Get()
    {
        m_Path.ResetCursor();
        return &m_Path;
    }

private:
    CMwMemberPath m_Path;
};

// A main block with one variable of each type and a wrapper bound to each.
class ScriptVarTest : public testing::Test
{
protected:
    // One row per variable type: the wrapper's class id, the block variable type to declare, the
    // member name and the type code its member info must report. The member name is also the
    // suffix of the variable name, so "Int" gives "vInt".
    struct SWrapper
    {
        u32 m_ClassId;
        u32 m_Type;
        const char* m_Member;
        u32 m_TypeCode;
    };
    // Nine rows with a distinct class id each, so Wrapper below finds one node per row.
    static constexpr SWrapper s_Wrappers[] = {
        {CMwCmdScriptVarBool::ClassId, BlockVariable_Bool, "Bool", EMwType_Bool},
        {CMwCmdScriptVarClass::ClassId, BlockVariable_Class, "Class", EMwType_Class},
        {CMwCmdScriptVarFloat::ClassId, BlockVariable_Real, "Float", EMwType_Real},
        {CMwCmdScriptVarInt::ClassId, BlockVariable_Integer, "Int", EMwType_Integer},
        {CMwCmdScriptVarIso4::ClassId, BlockVariable_Iso4, "Iso4", EMwType_Iso4},
        {CMwCmdScriptVarString::ClassId, BlockVariable_String, "String", EMwType_String},
        {CMwCmdScriptVarVec2::ClassId, BlockVariable_Vec2, "Vec2", EMwType_Vec2},
        {CMwCmdScriptVarVec3::ClassId, BlockVariable_Vec3, "Vec3", EMwType_Vec3},
        {CMwCmdScriptVarEnum::ClassId, BlockVariable_Enum, "Enum", EMwType_Enum},
    };

    // For each row, declares "v" plus the member name, adds an assignment command naming it, and
    // registers a new wrapper node with that command as its initialiser.
    ScriptVarTest()
    {
        for (const SWrapper& w : s_Wrappers)
        {
            const CFastString name((std::string("v") + w.m_Member).c_str());
            m_Main->DeclareVariable(name, w.m_Type, 0);
            // Given to the block by AddCmd, and the same pointer becomes the wrapper's
            // initialiser, which puts the initialiser inside the bound tree.
            CMwCmdAffectIdent* init = new CMwCmdAffectIdent;
            init->m_Target.m_Name.SetString(name);
            m_Main->AddCmd(init);
            m_Main->AddExternVariable(NewNodFromClassId(w.m_ClassId), init);
        }
        // Binds the extern variables; every test reads GetVariable() and the identifiers as they
        // stand after this call, and BindingNeedsAnInitialiserInTheTree shows which wrappers it
        // binds.
        m_Main->SetParentBlock(nullptr);
    }
    // Linear scan of the block's extern variables, returning the first whose class id matches, or
    // null when none does.
    CMwCmdScriptVar* Wrapper(u32 classId) const
    {
        for (u32 i = 0; i < m_Main->GetExternVariableCount(); ++i)
            if (m_Main->GetExternVariable(i)->GetClassId() == classId)
                return static_cast<CMwCmdScriptVar*>(m_Main->GetExternVariable(i));
        return nullptr;
    }
    template <class T>
    T* Wrap() const
    {
        return static_cast<T*>(Wrapper(T::ClassId));
    }
    // Reads the identifier member through the node's own ParamGet and takes the holder's value as
    // a CFastString; a non-zero answer fails the expectation but the holder is still read.
    static std::string IdName(CMwNod* nod)
    {
        CPath path({CMwNod::IdNameMemberId});
        CMwValueHolder out;
        EXPECT_EQ(nod->ParamGet(path.Get(), &out), 0u);
        return static_cast<const CFastString*>(out.m_Value)->GetText();
    }

    // Owns the main block for the test's lifetime, so every fixture test starts with the nine
    // bound variables.
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
};

TEST_F(ScriptVarTest, MembersAndIdentifiers)
{
    for (const SWrapper& w : s_Wrappers)
    {
        SCOPED_TRACE(w.m_Member);
        CMwCmdScriptVar* wrapper = Wrapper(w.m_ClassId);
        ASSERT_NE(wrapper, nullptr);
        // Two members per wrapper: the identifier first, then one whose member id equals the
        // wrapper's class id, which is why CPath({classId}) addresses the value.
        EXPECT_EQ(wrapper->GetMemberCount(), 2u);
        EXPECT_EQ(wrapper->GetMemberId(0), CMwNod::IdNameMemberId);
        EXPECT_EQ(wrapper->GetMemberId(1), w.m_ClassId);
        const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(w.m_ClassId);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->m_Name, w.m_Member);
        EXPECT_STREQ(member->m_Label, w.m_Member);
        EXPECT_EQ(member->m_TypeCode, w.m_TypeCode);
        EXPECT_FALSE(member->HasField());
        // The Class wrapper's member has its own flag value; every other type expects one shared
        // value.
        EXPECT_EQ(member->m_Flags, w.m_Type == BlockVariable_Class ? 0xFFu : 0x33u);
        // The identifier is the variable's name, of the name kind.
        const std::string name = std::string("v") + w.m_Member;
        EXPECT_EQ(IdName(wrapper), name);
        // For "vInt" this is MwId::FromName("vInt") with 0x40000000 or'd in.
        EXPECT_EQ(wrapper->m_Id.GetValue(), MwId::FromName(name.c_str()) | 0x40000000u);
        // A lookup by the same name finds this very wrapper.
        EXPECT_EQ(m_Main->FindExternVariable(CFastString(name.c_str())), wrapper);
    }
    // The enum member declares no values.
    const CMwMemberInfoEnum* values = CMwMemberInfo::FromMemberId(CMwCmdScriptVarEnum::ClassId)->AsEnum();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->m_ValueCount, 0u);

    // Unbound: "Unassigned"; equal names give equal identifiers.
    CMwNodRef<CMwCmdScriptVarInt> loose(new CMwCmdScriptVarInt);
    // A wrapper made outside any block has no variable, so its identifier reads "Unassigned".
    EXPECT_EQ(IdName(loose.Get()), "Unassigned");
    // A separate variable with the same name. Binding it gives the loose wrapper the same
    // identifier as the fixture's vInt wrapper, so the identifier follows the name, not the
    // variable object.
    CBlockVariable same{CFastString("vInt")};
    loose->SetVariable(&same);
    EXPECT_EQ(loose->m_Id, Wrapper(CMwCmdScriptVarInt::ClassId)->m_Id);
    // Unbinding with null brings the identifier back to "Unassigned".
    loose->SetVariable(nullptr);
    EXPECT_EQ(IdName(loose.Get()), "Unassigned");
    EXPECT_EQ(loose->GetVariable(), nullptr);
}

TEST_F(ScriptVarTest, WordsAreReadAndWrittenAndTheWriteAssigns)
{
    // Each word is the 32-bit pattern written and expected back: -7 as its two's-complement u32,
    // and 2.5f by its bit pattern.
    const struct
    {
        u32 m_ClassId;
        u32 m_Word;
    } cases[] = {
        {CMwCmdScriptVarBool::ClassId, 1},
        {CMwCmdScriptVarInt::ClassId, static_cast<u32>(-7)},
        {CMwCmdScriptVarFloat::ClassId, std::bit_cast<u32>(2.5f)},
        {CMwCmdScriptVarEnum::ClassId, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_ClassId);
        CMwCmdScriptVar* wrapper = Wrapper(c.m_ClassId);
        CBlockVariable* variable = wrapper->GetVariable();
        ASSERT_NE(variable, nullptr);
        // Cleared first so the check after ParamSet shows the write itself set the flag.
        variable->m_Assigned = 0;
        CPath path({c.m_ClassId});
        // ParamSet takes the address of the word; the check below finds the same pattern in the
        // variable's word.
        EXPECT_EQ(wrapper->ParamSet(path.Get(), &c.m_Word), 0u);
        EXPECT_EQ(variable->GetWord(), c.m_Word);
        EXPECT_EQ(variable->m_Assigned, 1u);
        CMwValueHolder out;
        // The same path object is reused; Get rewinds it.
        EXPECT_EQ(wrapper->ParamGet(path.Get(), &out), 0u);
        EXPECT_EQ(*static_cast<const u32*>(out.m_Value), c.m_Word);
        // Enum by address; the others through the holder's own word.
        EXPECT_EQ(out.m_Value == variable->GetWordAddress(), c.m_ClassId == CMwCmdScriptVarEnum::ClassId);
    }
}

TEST_F(ScriptVarTest, AnIntWrittenThroughItsWrapperIsWhatTheScriptReads)
{
    // Holds what the script's read of vInt produced at run time.
    s32 seen = 0;
    // Added after the constructor's commands, so it runs after them when the block runs.
    m_Main->AddCmd(new CTestStatement(
        [&](CTestStatement& s)
        {
            // A numeric identifier read of vInt, given the statement's parent block so the name
            // resolves there, then run and read as an integer.
            CMwNodRef<CMwCmdExpNumIdent> read(new CMwCmdExpNumIdent);
            read->m_Access.m_Name.Set("vInt");
            read->SetParentBlock(s.GetParentBlock());
            read->Run();
            seen = read->GetInteger();
        }));
    // Called again after the statement joins the block, since the lambda takes its parent block
    // from the statement.
    m_Main->SetParentBlock(nullptr);
    CBlockVariable* variable = Wrapper(CMwCmdScriptVarInt::ClassId)->GetVariable();
    // Cleared so the check after the write shows the write marked it.
    variable->m_Assigned = 0;
    const s32 value = 41;
    CPath path({CMwCmdScriptVarInt::ClassId});
    EXPECT_EQ(Wrapper(CMwCmdScriptVarInt::ClassId)->ParamSet(path.Get(), &value), 0u);
    EXPECT_EQ(variable->m_Assigned, 1u);
    CMwNodReals host;
    // Runs the whole block on a host node; the statement records the value it read.
    m_Main->RunOnNod(&host);
    // Seeing 41 means the wrapper's write reached the variable the script resolves by name.
    EXPECT_EQ(seen, 41);
}

TEST_F(ScriptVarTest, VectorsByWholeValueComponentAndLength)
{
    CMwCmdScriptVar* vec3 = Wrapper(CMwCmdScriptVarVec3::ClassId);
    CBlockVariable* variable = vec3->GetVariable();
    variable->m_Assigned = 0;
    // (3, 4, 0) has length sqrt(9 + 16) = 5, which the length read below expects.
    const GmVec3 value(3, 4, 0);
    EXPECT_EQ(vec3->ParamSet(CPath({CMwCmdScriptVarVec3::ClassId}).Get(), &value), 0u);
    EXPECT_EQ(variable->m_Assigned, 1u);
    // Reads one element of the member: index -1 asks for the length, 0 upward for a component. The
    // result is written only on answer 0, so a failed read leaves the caller's value.
    const auto get = [](CMwNod* nod, u32 classId, s64 index, f32& result)
    {
        CPath path({classId}, {index});
        CMwValueHolder out;
        const u32 answer = nod->ParamGet(path.Get(), &out);
        if (answer == 0)
            result = *static_cast<const f32*>(out.m_Value);
        return answer;
    };
    f32 read = -1;
    // Index -1 gives the length, 5.
    EXPECT_EQ(get(vec3, CMwCmdScriptVarVec3::ClassId, -1, read), 0u);
    EXPECT_EQ(read, 5.0f);
    // Index 1 is the second component, y = 4.
    EXPECT_EQ(get(vec3, CMwCmdScriptVarVec3::ClassId, 1, read), 0u);
    EXPECT_EQ(read, 4.0f);
    // Reset so an unchanged -1 proves the failed read wrote nothing.
    read = -1;
    EXPECT_EQ(get(vec3, CMwCmdScriptVarVec3::ClassId, 3, read), 1u); // outside the value
    EXPECT_EQ(read, -1.0f);

    // A component set stores that one float; outside the value, nothing.
    variable->m_Assigned = 0;
    const f32 seven = 7;
    // Index 2 replaces z with 7, and x keeps its 3.
    EXPECT_EQ(vec3->ParamSet(CPath({CMwCmdScriptVarVec3::ClassId}, {2}).Get(), &seven), 0u);
    EXPECT_EQ(variable->GetFloats()[0], 3.0f);
    EXPECT_EQ(variable->GetFloats()[2], 7.0f);
    EXPECT_EQ(variable->m_Assigned, 1u);
    variable->m_Assigned = 0;
    // Index 3 lies outside and -1, the length, cannot be written; both answer 1 and the flag stays
    // cleared.
    EXPECT_EQ(vec3->ParamSet(CPath({CMwCmdScriptVarVec3::ClassId}, {3}).Get(), &seven), 1u);
    EXPECT_EQ(vec3->ParamSet(CPath({CMwCmdScriptVarVec3::ClassId}, {-1}).Get(), &seven), 1u);
    EXPECT_EQ(variable->m_Assigned, 0u);

    // Vec2 length; Iso4 components 0 to 11 and no length. Storage made by a
    // read holds zeros.
    CMwCmdScriptVar* vec2 = Wrapper(CMwCmdScriptVarVec2::ClassId);
    // (6, 8) has length sqrt(36 + 64) = 10.
    const GmVec2 six(6, 8);
    vec2->ParamSet(CPath({CMwCmdScriptVarVec2::ClassId}).Get(), &six);
    EXPECT_EQ(get(vec2, CMwCmdScriptVarVec2::ClassId, -1, read), 0u);
    EXPECT_EQ(read, 10.0f);
    // A Vec2 has components 0 and 1 only.
    EXPECT_EQ(get(vec2, CMwCmdScriptVarVec2::ClassId, 2, read), 1u);
    CMwCmdScriptVar* iso4 = Wrapper(CMwCmdScriptVarIso4::ClassId);
    CBlockVariable* matrix = iso4->GetVariable();
    CScriptTestArchive out;
    // A fresh variable of the same name and type is written to the archive and read back into the
    // bound matrix variable, which leaves it without float storage, as the next assertion checks.
    CBlockVariable bare{CFastString("vIso4"), BlockVariable_Iso4};
    bare.ArchiveEmbedded(out);
    CScriptTestArchive in(out.Bytes(), true, false);
    matrix->ArchiveEmbedded(in); // as read from a file: no storage
    ASSERT_EQ(matrix->GetFloats(), nullptr);
    // Index 11 is the last of the 12 components; the read creates the storage, which holds zeros,
    // so the value is 0.
    EXPECT_EQ(get(iso4, CMwCmdScriptVarIso4::ClassId, 11, read), 0u);
    EXPECT_EQ(read, 0.0f);
    ASSERT_NE(matrix->GetFloats(), nullptr);
    // Iso4 has no length, and 12 is past the last component.
    EXPECT_EQ(get(iso4, CMwCmdScriptVarIso4::ClassId, -1, read), 1u);
    EXPECT_EQ(get(iso4, CMwCmdScriptVarIso4::ClassId, 12, read), 1u);
    CMwValueHolder whole;
    // A whole read hands out the storage address itself.
    EXPECT_EQ(iso4->ParamGet(CPath({CMwCmdScriptVarIso4::ClassId}).Get(), &whole), 0u);
    EXPECT_EQ(whole.m_Value, matrix->GetFloats());
}

TEST_F(ScriptVarTest, StringIsCreatedEmptyByARead)
{
    CMwCmdScriptVar* wrapper = Wrapper(CMwCmdScriptVarString::ClassId);
    CBlockVariable* variable = wrapper->GetVariable();
    CScriptTestArchive out;
    CBlockVariable bare{CFastString("vString"), BlockVariable_String};
    bare.ArchiveEmbedded(out);
    CScriptTestArchive in(out.Bytes(), true, false);
    // Same archive round trip as in the vector test, so the string storage starts out null.
    variable->ArchiveEmbedded(in);
    variable->m_Assigned = 0;
    ASSERT_EQ(variable->GetString(), nullptr);
    CMwValueHolder read;
    // The read creates an empty string and points the holder at it, without marking the variable
    // assigned.
    EXPECT_EQ(wrapper->ParamGet(CPath({CMwCmdScriptVarString::ClassId}).Get(), &read), 0u);
    ASSERT_NE(variable->GetString(), nullptr);
    EXPECT_EQ(read.m_Value, variable->GetString());
    EXPECT_STREQ(variable->GetString()->GetText(), "");
    EXPECT_EQ(variable->m_Assigned, 0u);
    const CFastString text("mark");
    // ParamSet takes the CFastString's address; the write replaces the text and marks the
    // variable.
    EXPECT_EQ(wrapper->ParamSet(CPath({CMwCmdScriptVarString::ClassId}).Get(), &text), 0u);
    EXPECT_STREQ(variable->GetString()->GetText(), "mark");
    EXPECT_EQ(variable->m_Assigned, 1u);
}

TEST_F(ScriptVarTest, ClassPathsGoIntoTheHeldNod)
{
    CMwCmdScriptVarClass* wrapper = Wrap<CMwCmdScriptVarClass>();
    CBlockVariable* variable = wrapper->GetVariable();
    const u32 member = CMwCmdScriptVarClass::ClassId;
    variable->m_Assigned = 0;

    // Without a node below the member, paths into it answer 1.
    const s32 five = 5;
    CMwValueHolder out;
    // The variable holds no node yet, so both the read and the write below the member answer 1.
    EXPECT_EQ(wrapper->ParamGet(CPath({member, CMwExample::Member_Int}).Get(), &out), 1u);
    EXPECT_EQ(wrapper->ParamSet(CPath({member, CMwExample::Member_Int}).Get(), &five), 1u);

    CMwNodRef<CMwExample> example(new CMwExample);
    // The node pointer itself is passed as the value, not a pointer to it; the variable then holds
    // that node and is marked assigned.
    EXPECT_EQ(wrapper->ParamSet(CPath({member}).Get(), example.Get()), 0u);
    EXPECT_EQ(variable->GetNod(), example.Get());
    EXPECT_EQ(variable->m_Assigned, 1u);
    // Reading the member alone gives the held node as the value.
    EXPECT_EQ(wrapper->ParamGet(CPath({member}).Get(), &out), 0u);
    EXPECT_EQ(out.m_Value, example.Get());

    variable->m_Assigned = 0;
    // A path longer than the member continues into the held node, here setting its Int to 5.
    EXPECT_EQ(wrapper->ParamSet(CPath({member, CMwExample::Member_Int}).Get(), &five), 0u);
    EXPECT_EQ(example->m_Int, 5);
    // Changed directly on the node so the read below proves it reads the node's own field.
    example->m_Int = 9;
    EXPECT_EQ(wrapper->ParamGet(CPath({member, CMwExample::Member_Int}).Get(), &out), 0u);
    EXPECT_EQ(*static_cast<const s32*>(out.m_Value), 9);
    // Add and remove go into the node; without elements below, nothing.
    CMwNodRef<CMwExample> element(new CMwExample);
    // Remembers the count, so the added element lands at position nods and ParamSub can remove it
    // by that index.
    const u32 nods = example->m_Nods.GetCount();
    EXPECT_EQ(wrapper->ParamAdd(CPath({member, CMwExample::Member_Nods}).Get(), element.Get()), 0u);
    ASSERT_EQ(example->m_Nods.GetCount(), nods + 1);
    EXPECT_EQ(example->m_Nods[nods], element.Get());
    EXPECT_EQ(wrapper->ParamSub(CPath({member, CMwExample::Member_Nods}).Get(), &nods), 0u); // by index
    EXPECT_EQ(example->m_Nods.GetCount(), nods);
    // An add on the member itself answers 0 yet leaves the held node as it was.
    EXPECT_EQ(wrapper->ParamAdd(CPath({member}).Get(), element.Get()), 0u);
    EXPECT_EQ(variable->GetNod(), example.Get());
    // Cleared before the deep set; that set, the add and the sub all leave it 0, unlike the direct
    // set of the node earlier.
    EXPECT_EQ(variable->m_Assigned, 0u);
}

TEST_F(ScriptVarTest, UnboundOrMismatchedWrappersAnswerOneAndTouchNothing)
{
    // A wrapper bound to a variable of another type, and one never bound.
    CMwNodRef<CMwCmdScriptVarInt> mismatched(new CMwCmdScriptVarInt);
    // The Float variable, bound below to an Int wrapper, so the types differ.
    CBlockVariable* real = Wrapper(CMwCmdScriptVarFloat::ClassId)->GetVariable();
    mismatched->SetVariable(real);
    CMwNodRef<CMwCmdScriptVarClass> unbound(new CMwCmdScriptVarClass);
    // A known word and a cleared flag let the checks below show the failed calls changed neither.
    real->SetWord(0x1234);
    real->m_Assigned = 0;
    const u32 word = 99;
    CMwValueHolder out;
    // Preset so an unchanged pointer shows the failed read did not fill the holder.
    out.m_Value = &word;
    EXPECT_EQ(mismatched->ParamSet(CPath({CMwCmdScriptVarInt::ClassId}).Get(), &word), 1u);
    EXPECT_EQ(mismatched->ParamGet(CPath({CMwCmdScriptVarInt::ClassId}).Get(), &out), 1u);
    EXPECT_EQ(real->GetWord(), 0x1234u);
    EXPECT_EQ(real->m_Assigned, 0u);
    EXPECT_EQ(out.m_Value, &word);
    CMwNodReals nod;
    // The unbound wrapper refuses the node, and the node's dependant count stays 0.
    EXPECT_EQ(unbound->ParamSet(CPath({CMwCmdScriptVarClass::ClassId}).Get(), &nod), 1u);
    EXPECT_EQ(unbound->ParamGet(CPath({CMwCmdScriptVarClass::ClassId}).Get(), &out), 1u);
    EXPECT_EQ(nod.GetDependantCount(), 0u);
    // IdName still reads through the node's default.
    EXPECT_EQ(IdName(mismatched.Get()), "vFloat");
}

// Only an extern variable whose initialiser is in the bound tree and names a
// variable is bound; the others are left unbound, also on rebinding.
TEST_F(ScriptVarTest, BindingNeedsAnInitialiserInTheTree)
{
    // Its own block, not the fixture's, with one integer variable x and four wrappers, one per
    // case.
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 0);
    CMwCmdAffectIdent* inTree = new CMwCmdAffectIdent;
    inTree->m_Target.m_Name.Set("x");
    main->AddCmd(inTree);
    // Names x but is never added to the block, so it lies outside the bound tree; the reference
    // keeps it alive.
    CMwNodRef<CMwCmdAffectIdent> outside(new CMwCmdAffectIdent);
    outside->m_Target.m_Name.Set("x");
    // Inside the tree, but it names y, which is never declared.
    CMwCmdAffectIdent* nameless = new CMwCmdAffectIdent;
    nameless->m_Target.m_Name.Set("y");
    main->AddCmd(nameless);
    CMwCmdScriptVarInt* bound = new CMwCmdScriptVarInt;
    CMwCmdScriptVarInt* notInTree = new CMwCmdScriptVarInt;
    CMwCmdScriptVarInt* noVariable = new CMwCmdScriptVarInt;
    CMwCmdScriptVarInt* noInit = new CMwCmdScriptVarInt;
    main->AddExternVariable(bound, inTree);
    main->AddExternVariable(notInTree, outside.Get());
    main->AddExternVariable(noVariable, nameless);
    main->AddExternVariable(noInit, nullptr);
    // Only the wrapper whose initialiser is both in the tree and names a declared variable gets
    // bound.
    main->SetParentBlock(nullptr);
    EXPECT_EQ(bound->GetVariable(), main->LookupVariable(CFastString("x")));
    for (CMwCmdScriptVar* wrapper : {notInTree, noVariable, noInit})
    {
        EXPECT_EQ(wrapper->GetVariable(), nullptr);
        EXPECT_EQ(IdName(wrapper), "Unassigned");
    }
    // Bound once, then its initialiser leaves the tree: unbound again.
    main->DropScriptChildren();
    main->SetParentBlock(nullptr);
    EXPECT_EQ(bound->GetVariable(), nullptr);
    EXPECT_EQ(IdName(bound), "Unassigned");
}
} // namespace
