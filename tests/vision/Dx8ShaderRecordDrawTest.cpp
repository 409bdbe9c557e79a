// Drawing visuals with shader records on the recording backend: the draw
// trace, the pass buffer, and the per-draw work of the record.
#include "VisionTestViewport.h"
#include "platform/render/RenderProfile.h"
#include "plug/shader/PlugShaderApply.h"
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8ShaderConstants.h"
#include "vision/Dx8ShaderRecord.h"

#include <gtest/gtest.h>

TEST(Dx8ShaderRecordDraw, TraceKeepsEachStepOnlyWhileEnabled)
{
    SVisionTestViewport view(RenderProfilePc2());
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    auto& record = *static_cast<CDx8ShaderRecord*>(view->GetShaderRecord(shader.Get(), nullptr));
    int drawRecord = 0;
    Dx8DrawContext context;
    context.m_DrawRecord = &drawRecord;
    context.m_Shader = shader.Get();

    record.Draw(context);
    EXPECT_TRUE(view->m_DrawTrace.empty());

    view->m_DrawTraceEnabled = true;
    record.Draw(context);
    record.BeginPass(0, context);
    record.DrawPass(context);
    record.EndPass();
    const std::vector<SDx8DrawTraceEntry>& trace = view->m_DrawTrace;
    ASSERT_EQ(trace.size(), 4u);
    const EDx8DrawOp ops[] = {EDx8DrawOp::Draw, EDx8DrawOp::BeginPass, EDx8DrawOp::DrawPass,
                              EDx8DrawOp::EndPass};
    const s32 passes[] = {-1, 0, 0, 0};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(trace[i].m_Op, ops[i]) << i;
        EXPECT_EQ(trace[i].m_Record, &record) << i;
        EXPECT_EQ(trace[i].m_Pass, passes[i]) << i;
    }
    EXPECT_EQ(trace[0].m_Target, &drawRecord);
    EXPECT_EQ(record.m_CurrentPass, -1);
}

TEST(Dx8ShaderRecordDraw, PackedWordKeepsEachFieldInItsBits)
{
    Dx8DrawContext context;
    context.SetPackedConstants(0x3FFFF, 0x1FF, 0x1F);
    EXPECT_EQ(context.m_PackedConstants, 0xFFFFFFFFu);
    context.SetPackedConstants(70000, 300, 7);
    EXPECT_EQ(context.m_PackedConstants, 70000u | (300u << 18) | (7u << 27));
    EXPECT_EQ(context.GetFirstRegister(), 70000u);
    EXPECT_EQ(context.GetVertexConstantCount(), 300u);
    EXPECT_EQ(context.GetPixelConstantCount(), 7u);
}

TEST(Dx8ShaderConstants, ResetPassBufferEmptiesAndKeepsTheStorage)
{
    Dx8ConstantBuffer& buffer = Dx8ShaderConstants::GetPassBuffer();
    buffer.SetCount(10);
    const u32 capacity = buffer.GetCapacity();
    Dx8ShaderConstants::ResetPassBuffer();
    EXPECT_EQ(buffer.GetCount(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), capacity);
}
