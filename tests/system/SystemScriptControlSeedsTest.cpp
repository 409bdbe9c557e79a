// Scripts with control statements and extern variable nodes through the
// engine's archive: each is saved in memory in release binary form, loads
// back bound and runs. With SALVORIN_SCRIPT_SEEDS set to a folder, the bytes
// are written there (seeds of the script_read fuzz target).
#include "KnvTestUtil.h"
#include "SystemTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNodReals.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace
{

// Builds a block holding the statements in the given order. An empty list gives an empty block,
// which the single-pass for loops below use as their body.
CMwCmdBlock* BlockOf(std::initializer_list<CMwCmdScript*> statements)
{
    CMwCmdBlock* block = new CMwCmdBlock;
    for (CMwCmdScript* statement : statements)
        block->AddCmd(statement);
    return block;
}

// The value is stored as it is; callers pass only 0 or 1.
CMwCmdExpBool* BoolLiteral(u32 value)
{
    CMwCmdExpBool* literal = new CMwCmdExpBool;
    literal->m_Bool = value;
    return literal;
}

CMwCmdExpNum* SeedInt(s32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetInteger(value);
    return num;
}

// A main block with a block variable i (its value outlives the run, so the
// tests can read what the script left there).
CMwNodRef<CMwCmdBlockMain> NewMain(const char* name)
{
    // The id is made from the seed name, so each saved script carries the name of the seed it is
    // written under.
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->m_Id = MwId::CreateFromName(name);
    main->DeclareVariable(CFastString("i"), BlockVariable_Integer, 1);
    return main;
}

// for i = 1..5 { if (false) continue; if (true) break; }
void ForWithBreak(CMwCmdBlockMain* main)
{
    // Trace: i starts at 1. The first if is false, so continue never runs. The second if is true,
    // so break leaves during the first pass, and the check expects i to be 1.
    CMwCmdFor* loop = new CMwCmdFor;
    loop->m_VariableName.Set("i");
    loop->m_Min = SeedInt(1);
    loop->m_Max = SeedInt(5);
    CMwCmdContinue* next = new CMwCmdContinue;
    // The continue and break sit two blocks below the loop, inside an if block inside the loop
    // body, so each is tied to the loop directly with SetLoop.
    next->SetLoop(loop);
    CMwCmdBreak* stop = new CMwCmdBreak;
    stop->SetLoop(loop);
    CMwCmdIf* skip = new CMwCmdIf;
    skip->m_Condition = BoolLiteral(0);
    skip->m_IfBlock = BlockOf({next});
    CMwCmdIf* leave = new CMwCmdIf;
    leave->m_Condition = BoolLiteral(1);
    leave->m_IfBlock = BlockOf({stop});
    loop->SetBlock(BlockOf({skip, leave}));
    main->AddCmd(loop);
}

// switch (value 1) { case 0: for i = 7..7 {} ; case 1: null ; default: for i = 9..9 {} }
void SwitchWithNullCase(CMwCmdBlockMain* main)
{
    // Each case body is a for loop whose min and max are equal, so it runs exactly once and leaves
    // i at that value. The scripts in this file set i only through such loops.
    const auto setI = [](s32 value)
    {
        CMwCmdFor* loop = new CMwCmdFor;
        loop->m_VariableName.Set("i");
        loop->m_Min = SeedInt(value);
        loop->m_Max = SeedInt(value);
        loop->SetBlock(BlockOf({}));
        return loop;
    };
    CMwCmdSwitch* statement = new CMwCmdSwitch;
    CMwCmdExpEnumParam* selector = new CMwCmdExpEnumParam;
    selector->m_Enum = CMwMemberInfo::FromMemberId(CMwCmdScriptVarEnum::ClassId)->AsEnum();
    // Value 1 selects index 1 of m_CaseArray, which is the null entry. The check therefore expects
    // 9, from the default block, and not 7 from case 0.
    selector->m_Value = 1;
    // A member of another class than the host's: the read keeps the value.
    selector->m_Access.AddPath({CMwCmdScriptVarEnum::ClassId});
    statement->m_EnumParam = selector;
    statement->m_CaseArray.Add(BlockOf({setI(7)}));
    // A null entry keeps a case slot empty, so the round trip has to carry a null case between two
    // real ones.
    statement->m_CaseArray.Add(nullptr);
    statement->m_DefaultBlock = BlockOf({setI(9)});
    main->AddCmd(statement);
}

// switchtype (n) { CMwNodReals: cast block { return } ; CMwNod: none ; default: for i = 4..4 {} }
// n is null when it runs: the statement logs and runs nothing.
void SwitchTypeOnThisBlock(CMwCmdBlockMain* main)
{
    main->DeclareVariable(CFastString("n"), BlockVariable_Class, 1);
    CMwCmdSwitchType* statement = new CMwCmdSwitchType;
    statement->m_VariableName.Set("n");
    statement->m_ClassIds.Add(CMwNodReals::ClassId);
    statement->m_ClassIds.Add(CMwNod::ClassId);
    CMwCmdBlockCast* cast = new CMwCmdBlockCast;
    cast->m_CastVariableName.Set("n");
    cast->m_CastClassId = CMwNodReals::ClassId;
    cast->DeclareVariable(CFastString("n"), BlockVariable_Class, 0);
    cast->AddCmd(new CMwCmdReturn);
    statement->m_CaseArray.Add(cast);
    // This loop runs only as the default. The check expects i to stay 0 and the null-nod log line,
    // showing that neither the cast block nor the default ran.
    CMwCmdFor* loop = new CMwCmdFor;
    loop->m_VariableName.Set("i");
    loop->m_Min = SeedInt(4);
    loop->m_Max = SeedInt(4);
    loop->SetBlock(BlockOf({}));
    statement->m_DefaultBlock = BlockOf({loop});
    main->AddCmd(statement);
}

// One variable, initialiser and extern variable node per type.
void WrapperList(CMwCmdBlockMain* main)
{
    // There are nine rows, one per variable type, and the check asserts exactly 9 extern
    // variables. Adding a row means changing that count and its loop bound too.
    const struct
    {
        const char* m_Name;
        u32 m_Type;
        u32 m_ClassId;
    } variables[] = {
        {"vb", BlockVariable_Bool, CMwCmdScriptVarBool::ClassId},
        {"vc", BlockVariable_Class, CMwCmdScriptVarClass::ClassId},
        {"vf", BlockVariable_Real, CMwCmdScriptVarFloat::ClassId},
        {"vi", BlockVariable_Integer, CMwCmdScriptVarInt::ClassId},
        {"vm", BlockVariable_Iso4, CMwCmdScriptVarIso4::ClassId},
        {"vs", BlockVariable_String, CMwCmdScriptVarString::ClassId},
        {"v2", BlockVariable_Vec2, CMwCmdScriptVarVec2::ClassId},
        {"v3", BlockVariable_Vec3, CMwCmdScriptVarVec3::ClassId},
        {"ve", BlockVariable_Enum, CMwCmdScriptVarEnum::ClassId},
    };
    for (const auto& v : variables)
    {
        main->DeclareVariable(CFastString(v.m_Name), v.m_Type, 1);
        // The assignment gets a target name but no source. It serves as the initialiser handed to
        // AddExternVariable, together with a new extern variable nod of the matching class.
        CMwCmdAffectIdent* init = new CMwCmdAffectIdent;
        init->m_Target.m_Name.Set(v.m_Name);
        main->AddCmd(init);
        main->AddExternVariable(NewNodFromClassId(v.m_ClassId), init);
    }
}

// Copies the stream's whole content into a string, so the bytes outlive the stream. They can then
// be written to a seed file and to the load buffer.
std::string SeedBytes(const CClassicBufferMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

TEST(SystemScriptControlSeeds, ControlScriptsLoadBoundAndRun)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    // In each row, the seed name is also the file name, m_Build adds statements to a fresh main,
    // and m_Check inspects the loaded main once it has run.
    const struct
    {
        const char* m_Seed;
        std::function<void(CMwCmdBlockMain*)> m_Build;
        std::function<void(CMwCmdBlockMain*)> m_Check; // after the run
    } scripts[] = {
        {"control_for_break", ForWithBreak,
         [](CMwCmdBlockMain* main) { EXPECT_EQ(main->LookupVariable(CFastString("i"))->GetInteger(), 1); }},
        {"control_switch_null_case", SwitchWithNullCase,
         [](CMwCmdBlockMain* main) { EXPECT_EQ(main->LookupVariable(CFastString("i"))->GetInteger(), 9); }},
        {"control_switchtype", SwitchTypeOnThisBlock,
         [](CMwCmdBlockMain* main)
         {
             EXPECT_EQ(main->LookupVariable(CFastString("i"))->GetInteger(), 0);
             EXPECT_TRUE(CKnvTestEngine::Logged("SwitchType Failed : Null nod"));
         }},
        {"control_wrapper_list", WrapperList,
         [](CMwCmdBlockMain* main)
         {
             ASSERT_EQ(main->GetExternVariableCount(), 9u);
             for (u32 i = 0; i < 9; ++i)
                 EXPECT_NE(static_cast<CMwCmdScriptVar*>(main->GetExternVariable(i))->GetVariable(), nullptr);
             EXPECT_NE(main->FindExternVariable(CFastString("v3")), nullptr);
         }},
    };
    for (const auto& script : scripts)
    {
        SCOPED_TRACE(script.m_Seed);
        CMwNodRef<CMwCmdBlockMain> source = NewMain(script.m_Seed);
        script.m_Build(source.Get());
        // The main is saved as a root with no parent block.
        source->SetParentBlock(nullptr);
        CClassicBufferMemory stream;
        // Option 8 is the release binary form. The other file adds 1 for text and 2 for
        // compressed.
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveToMemory(&stream, source.Get(), 8));
        const std::string bytes = SeedBytes(stream);
        // Once the bytes are copied, the stream's memory fid is removed from the engine. The load
        // buffer is handled the same way after loading.
        engine->RemoveMemoryFid(&stream);
        if (const char* folder = std::getenv("SALVORIN_SCRIPT_SEEDS"))
            std::ofstream(std::string(folder) + "/" + script.m_Seed, std::ios::binary) << bytes;

        // Loading reads a fresh buffer filled from the copied bytes, not the save stream, so it
        // sees only what was saved.
        CClassicBufferMemory in;
        in.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).LoadFromMemory(&in, out));
        // held keeps a reference to the loaded nod for the rest of the iteration; main below is an
        // unowned cast of the same nod.
        CMwNodRef<CMwNod> held = out;
        engine->RemoveMemoryFid(&in);
        ASSERT_TRUE(out && out->IsKindOf(CMwCmdBlockMain::ClassId));
        CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(out);
        // Matching top-level statement counts show that no statement was dropped on load.
        ASSERT_EQ(main->GetCmdCount(), source->GetCmdCount());
        CMwNodReals host;
        // The script runs with a CMwNodReals host and must return 1 before m_Check reads the
        // variables it left behind.
        EXPECT_EQ(main->RunOnNod(&host), 1u);
        script.m_Check(main);
    }
}
} // namespace
