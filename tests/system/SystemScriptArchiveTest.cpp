// Scripts through the engine's archive: a main block saved in memory in
// release format (binary and text) loads back bound and runs; saved in any
// other form it loads as an empty block. A script saved to a file and loaded
// back by path runs on a host node over several frames, across Sleep and
// Wait. With SALVORIN_SCRIPT_SEEDS set to a folder, the release-format bytes
// are written there (the seeds of the script_read fuzz target).
#include "../foundation/MwSchedulerTestUtil.h"
#include "KnvTestUtil.h"
#include "SystemTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "script/MwCmdScriptClasses.h"
#include "script/ScriptExampleTestNod.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

SCRIPT_EXAMPLE_TEST_NOD_REGISTRATION

namespace
{

// main { int x; { x as the first component of a vector } } with an extern
// variable bound to x.
CMwNodRef<CMwCmdBlockMain> BuildSeedScript()
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->m_Id = MwId::CreateFromName("Seed");
    main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 0);
    CMwCmdAffectIdent* init = new CMwCmdAffectIdent;
    init->m_Target.m_Name.Set("x");
    CMwCmdExpNum* four = new CMwCmdExpNum;
    four->SetInteger(4);
    init->m_Source = four;
    main->AddCmd(init);
    CMwCmdBlock* inner = new CMwCmdBlock;
    CMwCmdExpNumIdent* read = new CMwCmdExpNumIdent;
    read->m_Access.m_Name.Set("x");
    CMwCmdExpVec2* vec = new CMwCmdExpVec2;
    vec->m_Exp1 = read;
    vec->m_Exp2 = new CMwCmdExpNum;
    CMwCmdAffectIdent* use = new CMwCmdAffectIdent;
    use->m_Target.m_Name.Set("x");
    use->m_Source = vec;
    inner->AddCmd(use);
    main->AddCmd(inner);
    main->AddExternVariable(new CMwCmdScriptVarInt, init);
    main->SetParentBlock(nullptr);
    return main;
}

std::string ScriptArchiveBytes(const CClassicBufferMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

TEST(SystemScriptArchive, ScriptsLoadBoundInReleaseFormatOnly)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    const struct
    {
        u32 m_Options;
        const char* m_Seed;
    } forms[] = {{8, "release_binary"}, {8 | 1, "release_text"}, {8 | 2, "release_compressed"}, {0, nullptr}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.m_Options);
        CMwNodRef<CMwCmdBlockMain> source = BuildSeedScript();
        CClassicBufferMemory stream;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveToMemory(&stream, source.Get(), form.m_Options));
        const std::string bytes = ScriptArchiveBytes(stream);
        engine->RemoveMemoryFid(&stream);
        if (const char* folder = std::getenv("SALVORIN_SCRIPT_SEEDS"); folder && form.m_Seed)
            std::ofstream(std::string(folder) + "/" + form.m_Seed, std::ios::binary) << bytes;

        CClassicBufferMemory in;
        in.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).LoadFromMemory(&in, out));
        CMwNodRef<CMwNod> held = out;
        engine->RemoveMemoryFid(&in);
        ASSERT_TRUE(out && out->IsKindOf(CMwCmdBlockMain::ClassId));
        CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(out);
        if (!form.m_Seed)
        {
            EXPECT_EQ(main->GetCmdCount(), 0u);
            EXPECT_NE(
                CKnvTestEngine::LogText().find("Error : script Seed hasn't been archived in release format"),
                std::string::npos);
            continue;
        }
        ASSERT_EQ(main->GetCmdCount(), 2u);
        CBlockVariable* x = main->LookupVariable(CFastString("x"));
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(main->GetExternVariableCount(), 1u);
        EXPECT_EQ(static_cast<CMwCmdScriptVar*>(main->GetExternVariable(0))->GetVariable(), x);
        CMwCmdBlock* inner = static_cast<CMwCmdBlock*>(main->GetCmd(1));
        CMwCmdAffectIdent* use = static_cast<CMwCmdAffectIdent*>(inner->GetCmd(0));
        CMwCmdExpVec2* vec = static_cast<CMwCmdExpVec2*>(use->m_Source.Get());
        EXPECT_EQ(static_cast<CMwCmdExpNumIdent*>(vec->m_Exp1.Get())->m_Access.m_Variable, x);
        CMwNodReals host;
        EXPECT_EQ(main->RunOnNod(&host), 1u);
    }
}

// ---------------------------------------------------------------------------
// Member statements, reads and assignments on a host node

using E = CMwExample;
using EX = CScriptExampleTestNod; // Naturals that grow

CMwCmdExpNum* IntLiteral(s32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetInteger(value);
    return num;
}

CMwCmdExpNum* RealLiteral(f32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetReal(value);
    return num;
}

// A read of a member of the this node.
template <class T>
T* Read(std::initializer_list<u32> path)
{
    T* read = new T;
    read->m_Access.AddPath(path);
    return read;
}

CMwCmdExpNumParam* NumRead(u32 memberId, u32 accessKind)
{
    CMwCmdExpNumParam* read = Read<CMwCmdExpNumParam>({memberId});
    read->m_AccessKind = accessKind;
    if (accessKind == CMwCmdExpNumParam::AccessKind_Real)
        read->m_Type = CMwCmdExpNum::Type_Real;
    return read;
}

// member = source, the member of the this node.
CMwCmdAffectParamNum* SetMember(u32 memberId, u32 numberKind, CMwCmdExpNum* source)
{
    CMwCmdAffectParamNum* set = new CMwCmdAffectParamNum;
    set->m_Target.AddPath({memberId});
    set->m_NumberKind = numberKind;
    set->m_Source = source;
    return set;
}

template <class T>
T* Binary(CMwCmdExpNum* a, CMwCmdExpNum* b)
{
    T* op = new T;
    op->m_Value1 = a;
    op->m_Value2 = b;
    return op;
}

CMwCmdExpNumFunction* Builtin(const char* name, CMwCmdExpNum* argument)
{
    CMwCmdExpNumFunction* call = new CMwCmdExpNumFunction;
    call->SetFunctionName(name);
    call->m_Argument = argument;
    return call;
}

template <class T, class E>
T* Statement(CMwNodRef<E> T::*field, E* exp)
{
    T* statement = new T;
    statement->*field = exp;
    return statement;
}

CMwCmdLog* Log(const char* text)
{
    CMwCmdExpString* literal = new CMwCmdExpString;
    literal->m_String = text;
    return Statement(&CMwCmdLog::m_Text, literal);
}

// The script a boat's host would run:
//   Int = Int + 1; Log "started"; Sleep 100;
//   Real = sqrt(Real); Naturals.add(Int); Wait Bool;
//   Int = round(Real * 2.6) * 10; Log "done"
CMwNodRef<CMwCmdBlockMain> BuildHostScript()
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->m_Id = MwId::CreateFromName("Host");
    main->SetThisClassId(CMwExample::ClassId);
    main->AddCmd(SetMember(E::Member_Int, CMwCmdAffectParam::NumberKind_Integer,
                           Binary<CMwCmdExpAdd>(NumRead(E::Member_Int, 0), IntLiteral(1))));
    main->AddCmd(Log("started"));
    main->AddCmd(Statement(&CMwCmdSleep::m_Time, IntLiteral(100)));
    main->AddCmd(SetMember(E::Member_Real, CMwCmdAffectParam::NumberKind_Real,
                           Builtin("sqrt", NumRead(E::Member_Real, CMwCmdExpNumParam::AccessKind_Real))));
    CMwCmdArrayAdd* add = new CMwCmdArrayAdd;
    add->m_Access.AddPath({EX::Member_Naturals});
    add->m_Element = NumRead(E::Member_Int, 0);
    main->AddCmd(add);
    main->AddCmd(Statement(&CMwCmdWait::m_Condition,
                           static_cast<CMwCmdExpBool*>(Read<CMwCmdExpBoolParam>({E::Member_Bool}))));
    CMwCmdExpNum* rounded =
        Builtin("round", Binary<CMwCmdExpMult>(NumRead(E::Member_Real, CMwCmdExpNumParam::AccessKind_Real),
                                               RealLiteral(2.6f)));
    main->AddCmd(SetMember(E::Member_Int, CMwCmdAffectParam::NumberKind_Integer,
                           Binary<CMwCmdExpMult>(rounded, IntLiteral(10))));
    main->AddCmd(Log("done"));
    main->SetParentBlock(nullptr);
    return main;
}

class SystemScriptHostTest : public CSchedulerFixture
{
protected:
    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine{m_Root};
};

TEST_F(SystemScriptHostTest, AScriptLoadedByPathChangesItsHostAcrossSleepAndWait)
{
    const std::string path = m_Engine.Path("Scripts\\Host.Script.Knv");
    {
        CMwNodRef<CMwCmdBlockMain> source = BuildHostScript();
        ASSERT_TRUE(
            CSystemNodArchive(m_Engine.Get()).SaveToFile(path.c_str(), source.Get(), nullptr, 8, 0, false));
    }
    if (const char* folder = std::getenv("SALVORIN_SCRIPT_SEEDS"))
    {
        std::ifstream file(m_Root.Native() + "/GameData/Scripts/Host.Script.Knv", std::ios::binary);
        std::ofstream(std::string(folder) + "/host_members_binary", std::ios::binary) << file.rdbuf();
    }
    m_Engine.Restart(); // nothing loaded: the file is read again
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(path.c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwNod> held = out;
    ASSERT_TRUE(out && out->IsKindOf(CMwCmdBlockMain::ClassId));
    CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(out);
    ASSERT_EQ(main->GetCmdCount(), 8u);

    CMwExample::SetCounter(-1000);
    CMwNodRef<CScriptExampleTestNod> host(new CScriptExampleTestNod);
    host->m_Int = 4;
    host->m_Real = 16.0f;
    host->m_Bool = 0;
    host->m_Naturals.SetCount(0);
    GetLog().GetCollector().Reset();

    CMwNodReals stranger;
    EXPECT_EQ(main->RunOnNod(&stranger), 0u); // not of the script's this class
    ASSERT_EQ(main->RunOnNod(host.Get()), 1u);
    EXPECT_EQ(host->m_Int, 5);
    EXPECT_EQ(CKnvTestEngine::LogText(), "started\r\n");
    EXPECT_EQ(main->GetRunCount(), 1u);

    Frame(60);
    EXPECT_EQ(host->m_Real, 16.0f); // still asleep
    Frame(40);
    EXPECT_EQ(host->m_Real, 4.0f);
    ASSERT_EQ(host->m_Naturals.GetCount(), 1u);
    EXPECT_EQ(host->m_Naturals[0], 5u);
    Frame(16);
    Frame(16);
    EXPECT_EQ(host->m_Int, 5); // waiting for Bool
    EXPECT_EQ(main->GetRunCount(), 1u);

    host->m_Bool = 1;
    Frame(16);
    EXPECT_EQ(host->m_Int, 100); // round(4 * 2.6) * 10
    EXPECT_EQ(CKnvTestEngine::LogText(), "started\r\ndone\r\n");
    EXPECT_EQ(main->GetRunCount(), 0u);
    EXPECT_EQ(main->GetWakeUpCmd(), nullptr);
}

// Seeds of the statements and built-ins: a function called by a Num call,
// Log, container statements, Call, then Sleep and Wait (the fuzz target runs
// a script once, so the suspensions come last).
CMwNodRef<CMwCmdBlockMain> BuildStatementScript()
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->m_Id = MwId::CreateFromName("Statements");
    CMwCmdBlockFunction* function = new CMwCmdBlockFunction;
    CMwCmdReturn* ret = new CMwCmdReturn;
    ret->m_Value = Builtin("round", RealLiteral(-2.5f));
    function->AddCmd(ret);
    main->AddProcedure(function);
    main->AddCmd(Log("statements"));
    CMwCmdExpNumFunction* call = new CMwCmdExpNumFunction;
    call->m_Call.SetFunction(call, function);
    CMwCmdArrayAdd* add = new CMwCmdArrayAdd;
    add->m_Access.AddPath({EX::Member_Naturals});
    add->m_Element = Builtin("abs", call);
    main->AddCmd(add);
    CMwCmdArrayRemove* remove = new CMwCmdArrayRemove;
    remove->m_Access.AddPath({E::Member_Nods}, true);
    remove->m_Access.SetIndex(0, IntLiteral(0));
    remove->m_Access.AddPath({E::Member_Naturals});
    remove->m_Element = Builtin("atan", IntLiteral(1));
    main->AddCmd(remove);
    CMwCmdCall* action = new CMwCmdCall;
    action->m_Access.AddPath({E::Member_Owner});
    action->m_Access.AddPath({E::Member_Action});
    main->AddCmd(action);
    main->AddCmd(
        Statement(&CMwCmdSleep::m_Time, static_cast<CMwCmdExpNum*>(Builtin("exp", RealLiteral(0.5f)))));
    CMwCmdExpBool* never = new CMwCmdExpBool;
    main->AddCmd(Statement(&CMwCmdWait::m_Condition, never));
    main->SetParentBlock(nullptr);
    return main;
}

TEST(SystemScriptArchive, StatementsAndBuiltinsLoadBoundAndRun)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    const struct
    {
        u32 m_Options;
        const char* m_Seed;
    } forms[] = {{8, "statements_binary"}, {8 | 1, "statements_text"}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.m_Seed);
        CMwNodRef<CMwCmdBlockMain> source = BuildStatementScript();
        CClassicBufferMemory stream;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveToMemory(&stream, source.Get(), form.m_Options));
        const std::string bytes = ScriptArchiveBytes(stream);
        engine->RemoveMemoryFid(&stream);
        if (const char* folder = std::getenv("SALVORIN_SCRIPT_SEEDS"))
            std::ofstream(std::string(folder) + "/" + form.m_Seed, std::ios::binary) << bytes;

        CClassicBufferMemory in;
        in.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).LoadFromMemory(&in, out));
        CMwNodRef<CMwNod> held = out;
        engine->RemoveMemoryFid(&in);
        ASSERT_TRUE(out && out->IsKindOf(CMwCmdBlockMain::ClassId));
        CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(out);
        ASSERT_EQ(main->GetCmdCount(), 6u);
        CMwCmdArrayAdd* add = static_cast<CMwCmdArrayAdd*>(main->GetCmd(1));
        CMwCmdExpNumFunction* abs = static_cast<CMwCmdExpNumFunction*>(add->m_Element.Get());
        CMwCmdExpNumFunction* call = static_cast<CMwCmdExpNumFunction*>(abs->m_Argument.Get());
        ASSERT_NE(call->m_Call.GetFunction(), nullptr); // bound to the script's own function

        CMwExample::SetCounter(1);
        CMwNodRef<CScriptExampleTestNod> host(new CScriptExampleTestNod);
        CMwExample::SetCounter(-1000);
        host->m_Naturals.SetCount(0);
        GetLog().GetCollector().Reset();
        ASSERT_EQ(main->RunOnNod(host.Get()), 1u);
        // abs(round(-2.5)) added; the owner's naturals (read only) left alone.
        ASSERT_EQ(host->m_Naturals.GetCount(), 1u);
        EXPECT_EQ(host->m_Naturals[0], std::bit_cast<u32>(3.0f));
        EXPECT_EQ(CKnvTestEngine::LogText().substr(0, 12), "statements\r\n");
        EXPECT_EQ(main->GetRunCount(), 1u); // asleep
    }
}

std::string Le32(u32 v)
{
    std::string s(4, '\0');
    for (u32 i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The node a file's bytes load into through a memory stream; null when the
// load is refused.
CMwNodRef<CMwNod> LoadBytes(CSystemEngine* engine, const std::string& bytes)
{
    CClassicBufferMemory in;
    in.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CMwNod* out = nullptr;
    const bool ok = CSystemNodArchive(engine).LoadFromMemory(&in, out);
    CMwNodRef<CMwNod> held = ok ? out : nullptr;
    engine->RemoveMemoryFid(&in);
    return held;
}

std::string SaveBytes(CSystemEngine* engine, CMwNod* nod)
{
    CClassicBufferMemory stream;
    const bool ok = CSystemNodArchive(engine).SaveToMemory(&stream, nod, 8);
    engine->RemoveMemoryFid(&stream);
    return ok ? ScriptArchiveBytes(stream) : std::string();
}

// A node that reaches a member through a member-access record (the member
// reads, the member assignment, the call, the procedure call, the container
// add) is read only with its record: a file that leaves the record's chunk
// out would give a node whose record, written back empty, no read takes.
// So is a node whose one chunk carries its required children.
TEST(SystemScriptArchive, PartsLeftOutOfTheChunksFailTheLoad)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    const struct
    {
        u32 m_ClassId;
        const char* m_Reason;
    } cases[] = {
        {CMwCmdExpIso4Param::ClassId, "a member access left out"},
        {CMwCmdExpNumParam::ClassId, "a member access left out"},
        {CMwCmdAffectParam::ClassId, "a member access left out"},
        {CMwCmdCall::ClassId, "a member access left out"},
        {CMwCmdProc::ClassId, "a member access left out"},
        {CMwCmdArrayAdd::ClassId, "a member access left out"},
        // The same for a node whose one chunk carries required children.
        {CMwCmdExpAdd::ClassId, ScriptChildLeftOut},
        {CMwCmdExpNot::ClassId, ScriptChildLeftOut},
        {CMwCmdIf::ClassId, ScriptChildLeftOut},
        {CMwCmdLog::ClassId, ScriptChildLeftOut},
        {CMwCmdExpStringTrunc::ClassId, ScriptChildLeftOut},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_ClassId);
        const std::string head = std::string("KNV\x05\x00"
                                             "BUUR",
                                             9) +
                                 Le32(c.m_ClassId) + Le32(1) + Le32(0);
        EXPECT_FALSE(LoadBytes(engine.Get(), head + Le32(MwChunk_End)));
        char line[128];
        std::snprintf(line, sizeof(line), "Script read error: class %08X chunk %08X: %s", c.m_ClassId,
                      MwChunk_End, c.m_Reason);
        EXPECT_TRUE(CKnvTestEngine::Logged(line)) << CKnvTestEngine::LogText();
    }

    // With its record, a member read loads and writes back the bytes it read.
    CMwNodRef<CMwCmdExpIso4Param> source(new CMwCmdExpIso4Param);
    source->m_Access.AddPath({CMwNod::IdNameMemberId});
    const std::string bytes = SaveBytes(engine.Get(), source.Get());
    ASSERT_FALSE(bytes.empty());
    CMwNodRef<CMwNod> read = LoadBytes(engine.Get(), bytes);
    ASSERT_TRUE(read && read->IsKindOf(CMwCmdExpIso4Param::ClassId));
    EXPECT_EQ(static_cast<CMwCmdExpIso4Param*>(read.Get())->m_Access.m_Paths.GetCount(), 1u);
    EXPECT_EQ(SaveBytes(engine.Get(), read.Get()), bytes);
}
} // namespace
