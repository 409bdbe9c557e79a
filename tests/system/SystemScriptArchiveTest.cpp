// Scripts through the engine's archive: a main block saved in memory in
// release format (binary and text) loads back bound and runs; saved in any
// other form it loads as an empty block. With SALVORIN_SCRIPT_SEEDS set to a
// folder, the release-format bytes are written there (the seeds of the
// script_read fuzz target).
#include "KnvTestUtil.h"
#include "SystemTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNodReals.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

// main { int x; { x as the first component of a vector } } with an extern
// variable bound to x.
CMwNodRef<CMwCmdBlockMain> BuildScript()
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

std::string Bytes(const CClassicBufferMemory& stream)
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
        CMwNodRef<CMwCmdBlockMain> source = BuildScript();
        CClassicBufferMemory stream;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveToMemory(&stream, source.Get(), form.m_Options));
        const std::string bytes = Bytes(stream);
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
} // namespace
