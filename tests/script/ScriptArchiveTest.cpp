// A script's archive form: round trips in release format (binary and text),
// the non-release script, and the reads that fail.
#include "ScriptTestUtil.h"
#include "foundation/nod/MwNodReals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// main { int x (frame); string s (block); x's extern variable; { x read } }
CMwNodRef<CMwCmdBlockMain> BuildVariablesScript()
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->m_Id = MwId::CreateFromName("Buoy");
    main->SetThisClassId(CMwNodReals::ClassId);
    main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 0);
    main->DeclareVariable(CFastString("s"), BlockVariable_String, 1);
    main->DeclareVariable(CFastString("c"), BlockVariable_Class, 1);
    main->GetBlockVariables()[1].m_Qualifier = CMwNodReals::ClassId;
    CMwCmdAffectIdent* init = new CMwCmdAffectIdent;
    init->m_Target.m_Name.Set("x");
    init->m_Source = NewInt(4);
    main->AddCmd(init);
    CMwCmdBlock* inner = new CMwCmdBlock;
    CMwCmdExpNumIdent* read = new CMwCmdExpNumIdent;
    read->m_Access.m_Name.Set("x");
    CMwCmdExpVec2* vec = new CMwCmdExpVec2;
    vec->m_Exp1 = read;
    vec->m_Exp2 = NewReal(2.5f);
    CMwCmdAffectIdent* holder = new CMwCmdAffectIdent;
    holder->m_Target.m_Name.Set("s");
    holder->m_Source = vec;
    inner->AddCmd(holder);
    main->AddCmd(inner);
    main->AddExternVariable(new CMwCmdScriptVarInt, init);
    main->SetParentBlock(nullptr);
    return main;
}

TEST(ScriptArchive, ReleaseRoundTripsBindTheTree)
{
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text);
        CMwNodRef<CMwCmdBlockMain> source = BuildVariablesScript();
        const std::vector<u8> bytes = SaveScriptNod(source.Get(), true, text);
        CMwNodRef<CMwNod> read = LoadScriptNod(bytes, true, text);
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->IsKindOf(CMwCmdBlockMain::ClassId));
        CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(read.Get());
        EXPECT_EQ(main->m_Id.GetName().Compare(CFastString("Buoy")), 0);
        EXPECT_EQ(main->GetThisClassId(), CMwNodReals::ClassId);
        EXPECT_EQ(main->GetMainBlock(), main);
        ASSERT_EQ(main->GetCmdCount(), 2u);
        ASSERT_EQ(main->GetLiveVariables().GetCount(), 3u);
        EXPECT_EQ(main->GetBlockVariables()[1].m_Qualifier, CMwNodReals::ClassId);

        // Bound: the nested read sees the main block's live x, the extern
        // variable is bound to it and named after it.
        CMwCmdBlock* inner = static_cast<CMwCmdBlock*>(main->GetCmd(1));
        CMwCmdAffectIdent* holder = static_cast<CMwCmdAffectIdent*>(inner->GetCmd(0));
        CMwCmdExpVec2* vec = static_cast<CMwCmdExpVec2*>(holder->m_Source.Get());
        CMwCmdExpNumIdent* x = static_cast<CMwCmdExpNumIdent*>(vec->m_Exp1.Get());
        CBlockVariable* live = main->LookupVariable(CFastString("x"));
        EXPECT_EQ(x->m_Access.m_Variable, live);
        EXPECT_EQ(x->GetParentBlock(), inner);
        ASSERT_EQ(main->GetExternVariableCount(), 1u);
        EXPECT_EQ(main->FindExternVariable(CFastString("x")), main->GetExternVariable(0));
        CMwCmdScriptVar* var = static_cast<CMwCmdScriptVar*>(main->GetExternVariable(0));
        EXPECT_EQ(var->GetVariable(), live);

        // It runs, and its values were not stored.
        EXPECT_EQ(live->GetWord(), 0u);
        CMwNodReals host;
        EXPECT_EQ(main->RunOnNod(&host), 1u);
        CFastString vecText;
        vec->ToString(vecText);
        EXPECT_STREQ(vecText.GetText(), "[0,2.5]"); // the components' own texts

        // Written again, the same bytes.
        EXPECT_EQ(SaveScriptNod(main, true, text), bytes);
    }
}

std::string NonReleaseLog(const char* name, const char* source)
{
    const std::string dashes(84, '-');
    return std::string("Error : script ") + name + " hasn't been archived in release format => \r\n" +
           dashes + "\r\n" + source + "\r\n" + dashes + "\r\n";
}

TEST(ScriptArchive, NonReleaseScriptIsAnEmptyBoundBlock)
{
    CMwNodRef<CMwCmdBlockMain> source = BuildVariablesScript();
    TakeLog();
    const std::vector<u8> bytes = SaveScriptNod(source.Get(), false);
    EXPECT_EQ(TakeLog(), NonReleaseLog("Buoy", ""));

    // Written by hand with a source text.
    CScriptTestArchive ar(false, false);
    u32 head[] = {0, CMwCmdBlockMain::ClassId, CMwCmdBlock::ClassId + 4, CMwCmdBlockMain::ClassId + 5};
    ar.ArchiveNat32(head, 4, true);
    MwId name = MwId::CreateFromName("Gate");
    name.Archive(ar);
    u32 thisClass = 0;
    ar.ArchiveNat32(&thisClass);
    CFastString text("if (x) Sleep(1);");
    ar.ArchiveString(&text);
    u32 flag = 1, end = 0xFACADE01;
    ar.ArchiveBool(&flag);
    ar.ArchiveNat32(&end, 1, true);
    CMwNodRef<CMwNod> read = LoadScriptNod(ar.Bytes(), false);
    EXPECT_EQ(TakeLog(), NonReleaseLog("Gate", "if (x) Sleep(1);"));
    ASSERT_TRUE(read);
    CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(read.Get());
    EXPECT_EQ(main->GetCmdCount(), 0u);
    EXPECT_EQ(main->GetExternVariableCount(), 0u);
    main->SetThisClassId(CMwNod::ClassId);
    CMwNodReals host;
    EXPECT_EQ(main->RunOnNod(&host), 1u);
    EXPECT_EQ(main->GetRunCount(), 0u);

    // The script saved above reads back the same way.
    read = LoadScriptNod(bytes, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<CMwCmdBlock*>(read.Get())->GetCmdCount(), 0u);
}

// Builds the bytes of a main block whose chunk 0x01030004 has the given
// statement references, then empty variable lists and an empty 0x01067005.
class CScriptBytes
{
public:
    CScriptBytes() { Words({0, CMwCmdBlockMain::ClassId, CMwCmdBlock::ClassId + 4}); }
    void Words(std::initializer_list<u32> words)
    {
        for (u32 w : words)
            m_Ar.ArchiveNat32(&w, 1, true);
    }
    std::vector<u8> Finish()
    {
        Words({0, 0, CMwCmdBlockMain::ClassId + 5});
        MwId name;
        name.Archive(m_Ar);
        Words({CMwNod::ClassId, 0, 0, 0, 0xFACADE01});
        return m_Ar.Bytes();
    }
    // The variable lists and the end: the main block's own chunk missing.
    std::vector<u8> FinishWithoutMainChunk()
    {
        Words({0, 0, 0xFACADE01});
        return m_Ar.Bytes();
    }
    CScriptTestArchive m_Ar;
};

TEST(ScriptArchive, ReadsThatFail)
{
    struct SCase
    {
        const char* m_What;
        std::vector<u8> m_Bytes;
        const char* m_Log;
    };
    std::vector<SCase> cases;
    {
        CScriptBytes b;
        b.Words({2, 0xFFFFFFFF, 0}); // a null statement, then the main block itself
        cases.push_back({"cycle", b.Finish(), "the script's references form a cycle"});
    }
    {
        // The same without the main block's own chunk: the block is checked
        // once its whole node is read.
        CScriptBytes b;
        b.Words({1, 0});
        cases.push_back(
            {"cycle, no main chunk", b.FinishWithoutMainChunk(), "the script's references form a cycle"});
    }
    {
        // A block two levels down holding the block above it, no main chunk.
        CScriptBytes b;
        b.Words({1, 1, CMwCmdBlock::ClassId, CMwCmdBlock::ClassId + 4});
        b.Words({1, 2, CMwCmdBlock::ClassId, CMwCmdBlock::ClassId + 4, 1, 1, 0, 0, 0xFACADE01});
        b.Words({0, 0, 0xFACADE01});
        cases.push_back({"deeper cycle", b.FinishWithoutMainChunk(), "the script's references form a cycle"});
    }
    {
        // A plain block (no main block at all) holding itself.
        CScriptTestArchive ar;
        for (u32 w : {0u, CMwCmdBlock::ClassId, CMwCmdBlock::ClassId + 4, 1u, 0u, 0u, 0u, 0xFACADE01u})
            ar.ArchiveNat32(&w, 1, true);
        cases.push_back({"plain block cycle", ar.Bytes(), "the script's references form a cycle"});
    }
    {
        CScriptBytes b;
        b.Words({1, 1, CMwNodReals::ClassId, 0xFACADE01});
        cases.push_back({"not a script node", b.Finish(), "node of another class than expected"});
    }
    {
        CScriptBytes b;
        b.Words({0x7FFFFFFF});
        cases.push_back({"count", b.Finish(), "count beyond the bytes that remain"});
    }
    {
        // Blocks nested one deeper than allowed.
        CScriptBytes b;
        for (u32 i = 1; i <= ScriptMaxTreeDepth; ++i)
            b.Words({1, i, CMwCmdBlock::ClassId, CMwCmdBlock::ClassId + 4});
        b.Words({0, 0, 0, 0xFACADE01}); // the innermost: empty
        for (u32 i = 1; i < ScriptMaxTreeDepth; ++i)
            b.Words({0, 0, 0xFACADE01}); // each enclosing block's variable lists and end
        cases.push_back({"depth", b.Finish(), "the script is nested too deep"});
    }
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        TakeLog();
        EXPECT_FALSE(LoadScriptNod(c.m_Bytes));
        EXPECT_NE(TakeLog().find(c.m_Log), std::string::npos);
    }
}
} // namespace
