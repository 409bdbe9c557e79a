// The loading gauge: the progress is clamped, then the shader function is
// applied at it to the shader of the named node; its members; its chunk.
#include "scene/toys/SceneToyDisplayProgress.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastString.h"
#include "hms/HmsItem.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/func/FuncShaders.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualBox.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A shader function that records the phase and shader of each Apply.
class CRecordingFuncShader : public CFuncShader
{
    MW_DECLARE_CLASS(CRecordingFuncShader, 0x050FD000)
public:
    void Apply(f32 phase, CMwNod* shader) override { m_Calls.push_back({phase, shader}); }

    struct SCall
    {
        f32 m_Phase;
        CMwNod* m_Shader;
    };
    std::vector<SCall> m_Calls;
};

// A gauge whose chunk names a node of another class than a shader function.
class CWrongFunctionGauge : public CSceneToyDisplayProgress
{
    MW_DECLARE_CLASS(CWrongFunctionGauge, 0x0AFFE000)
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (!ar.IsWriting() || chunkId != CSceneToyDisplayProgress::ClassId)
            return CSceneToyDisplayProgress::ArchiveChunk(ar, chunkId);
        MwId id = GetProgressTreeId();
        id.Archive(ar);
        CMwNod* other = m_Other.Get();
        ar.ArchiveNodRef(other);
        return 0;
    }
    CMwNodRef<CMwNod> m_Other{new CPlugBitmap};
};
} // namespace

MW_REGISTER_CLASS(CRecordingFuncShader, CFuncShader)
MW_REGISTER_CLASS(CWrongFunctionGauge, CSceneToyDisplayProgress)

namespace
{
// A gauge whose tree has a node "Bar" with a box visual (and so a shader)
// and a node "Empty" without visual, and a recording function.
class SceneToyDisplayProgressTest : public CSceneFixture
{
protected:
    SceneToyDisplayProgressTest()
    {
        auto* root = new CPlugTree;
        m_Bar = new CPlugTree;
        m_Bar->SetVisual(CMwNodRef<CPlugVisual>(new CPlugVisualBox).Get(), nullptr, false);
        m_Bar->SetIdName("Bar");
        auto* empty = new CPlugTree;
        empty->SetIdName("Empty");
        root->AddChild(m_Bar);
        root->AddChild(empty);
        m_Gauge->SetTree(root);
        m_Gauge->SetProgressTreeId(MwId::CreateFromName("Bar"));
    }

    CMwNodRef<CSceneToyDisplayProgress> m_Gauge{new CSceneToyDisplayProgress};
    CMwNodRef<CRecordingFuncShader> m_Function{new CRecordingFuncShader};
    CPlugTree* m_Bar = nullptr;
};
} // namespace

TEST_F(SceneToyDisplayProgressTest, ClampsAndAppliesAtTheClampedPhase)
{
    m_Gauge->SetProgressFuncShader(m_Function.Get());
    ASSERT_NE(m_Bar->GetShader(), nullptr);
    struct SCase
    {
        f32 m_Value;
        f32 m_Stored;
    };
    const SCase cases[] = {{-0.3f, 0.f}, {1.7f, 1.f}, {0.4f, 0.4f}, {0.f, 0.f}, {1.f, 1.f}};
    for (const SCase& c : cases)
    {
        m_Function->m_Calls.clear();
        m_Gauge->SetProgress(c.m_Value);
        EXPECT_EQ(m_Gauge->GetProgress(), c.m_Stored) << c.m_Value;
        ASSERT_EQ(m_Function->m_Calls.size(), 1u) << c.m_Value;
        EXPECT_EQ(m_Function->m_Calls[0].m_Phase, c.m_Stored);
        EXPECT_EQ(m_Function->m_Calls[0].m_Shader, static_cast<CMwNod*>(m_Bar->GetShader()));
    }

    // Not a number: stored as it is, never handed to the function.
    m_Function->m_Calls.clear();
    m_Gauge->SetProgress(std::numeric_limits<f32>::quiet_NaN());
    EXPECT_TRUE(std::isnan(m_Gauge->GetProgress()));
    EXPECT_TRUE(m_Function->m_Calls.empty());
}

TEST_F(SceneToyDisplayProgressTest, OnlyStoresWithoutFunctionNodeOrShader)
{
    m_Gauge->SetProgress(1.5f); // no function
    EXPECT_EQ(m_Gauge->GetProgress(), 1.f);

    m_Gauge->SetProgressFuncShader(m_Function.Get());
    const char* const otherNodes[] = {"Missing", "Empty"};
    for (const char* name : otherNodes)
    {
        m_Gauge->SetProgressTreeId(MwId::CreateFromName(name));
        m_Gauge->SetProgress(-2.f);
        EXPECT_EQ(m_Gauge->GetProgress(), 0.f) << name;
    }
    CMwNodRef<CSceneToyDisplayProgress> treeless(new CSceneToyDisplayProgress);
    treeless->SetProgressFuncShader(m_Function.Get());
    treeless->SetProgress(0.5f);
    EXPECT_EQ(treeless->GetProgress(), 0.5f);
    EXPECT_TRUE(m_Function->m_Calls.empty());
}

TEST_F(SceneToyDisplayProgressTest, MembersGoThroughTheToysOperations)
{
    const CMwNodRef<CSceneToy> base(new CSceneToy);
    ASSERT_EQ(m_Gauge->GetMemberCount(), base->GetMemberCount() + 3);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(m_Gauge->GetMemberId(base->GetMemberCount() + i), CSceneToyDisplayProgress::ClassId + i);

    // The function, set and read through its member; a node of another class is refused.
    EXPECT_EQ(MemberSet(*m_Gauge, CSceneToyDisplayProgress::Member_ProgressFuncShader, m_Function.Get()),
              MwParam_Ok);
    EXPECT_EQ(m_Gauge->GetProgressFuncShader(), m_Function.Get());
    CMwMemberPath path;
    path.SetFromMemberIds({CSceneToyDisplayProgress::Member_ProgressFuncShader});
    CMwValueHolder held;
    EXPECT_EQ(m_Gauge->ParamGet(&path, &held), MwParam_Ok);
    EXPECT_EQ(held.m_Value, static_cast<const void*>(m_Function.Get()));
    CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    EXPECT_EQ(MemberSet(*m_Gauge, CSceneToyDisplayProgress::Member_ProgressFuncShader, bitmap.Get()),
              MwParam_NotFound);
    EXPECT_EQ(m_Gauge->GetProgressFuncShader(), m_Function.Get());

    // The progress through SetProgress: clamped and applied.
    const f32 over = 3.f;
    EXPECT_EQ(MemberSet(*m_Gauge, CSceneToyDisplayProgress::Member_Progress, &over), MwParam_Ok);
    EXPECT_EQ(m_Gauge->GetProgress(), 1.f);
    EXPECT_EQ(MemberGet<f32>(*m_Gauge, CSceneToyDisplayProgress::Member_Progress), 1.f);
    ASSERT_EQ(m_Function->m_Calls.size(), 1u);

    // The tree id as text: stored as the name's identifier.
    const CFastString name("Empty");
    EXPECT_EQ(MemberSet(*m_Gauge, CSceneToyDisplayProgress::Member_ProgressTreeId, &name), MwParam_Ok);
    EXPECT_EQ(m_Gauge->GetProgressTreeId().GetValue(), MwId::FromName("Empty") | 0x40000000u);
    EXPECT_STREQ(MemberGet<CFastString>(*m_Gauge, CSceneToyDisplayProgress::Member_ProgressTreeId).GetText(),
                 "Empty");
}

TEST_F(SceneToyDisplayProgressTest, ChunkKeepsTheIdAndTheFunctionButNotTheProgress)
{
    const CMwNodRef<CFuncShaders> function(new CFuncShaders);
    m_Gauge->SetProgressFuncShader(function.Get());
    m_Gauge->SetProgress(0.7f);
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*m_Gauge, "scene_toy_display_progress.knv");
    ASSERT_TRUE(back && back->IsKindOf(CSceneToyDisplayProgress::ClassId));
    auto* gauge = static_cast<CSceneToyDisplayProgress*>(back.Get());
    EXPECT_EQ(gauge->GetProgressTreeId(), MwId::CreateFromName("Bar"));
    ASSERT_NE(gauge->GetProgressFuncShader(), nullptr);
    EXPECT_TRUE(gauge->GetProgressFuncShader()->IsKindOf(CFuncShaders::ClassId));
    EXPECT_NE(gauge->GetProgressFuncShader(), function.Get());
    EXPECT_EQ(gauge->GetProgressFuncShader()->GetRefCount(), 1u) << "held by the gauge alone";
    EXPECT_EQ(gauge->GetProgress(), 0.f);
}

// A node of another class in place of the function, or a short chunk, fails
// the read cleanly.
TEST_F(SceneToyDisplayProgressTest, ChunkWithAnotherNodeOrTooShortFails)
{
    CMwNodRef<CWrongFunctionGauge> wrong(new CWrongFunctionGauge);
    wrong->SetProgressTreeId(MwId::CreateFromName("Bar"));
    CSystemEngine engine;
    CClassicBufferMemory file;
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&file, wrong.Get(), 0));
    WriteKnvReadSeed("scene_toy_display_progress_wrong.knv", file);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    EXPECT_FALSE(loader.LoadFromMemoryKeepFid(&file, out));
    EXPECT_EQ(out, nullptr);

    // Two bytes where the identifier needs more.
    CClassicBufferMemory stream;
    const u8 shortBytes[2] = {1, 0};
    stream.Write(shortBytes, sizeof(shortBytes));
    CClassicArchive ar;
    ar.OpenRead(&stream, true);
    EXPECT_THROW(m_Gauge->ArchiveChunk(ar, CSceneToyDisplayProgress::ClassId), CClassicBufferException);
}
