// CDx8ShaderRecord: drawing a visual with the record, all passes at once
// (Draw) or one pass at a time (BeginPass, DrawPass, EndPass).
#include "vision/Dx8DrawContext.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/VisionViewportDx8.h"

void CDx8ShaderRecord::Draw(Dx8DrawContext& context)
{
    m_ViewportDx8->TraceDraw(EDx8DrawOp::Draw, this, -1, context.m_DrawRecord);
}

void CDx8ShaderRecord::BeginPass(u32 pass, Dx8DrawContext& context)
{
    m_ViewportDx8->TraceDraw(EDx8DrawOp::BeginPass, this, s32(pass), context.m_DrawRecord);
    m_CurrentPass = s32(pass);
}

void CDx8ShaderRecord::DrawPass(Dx8DrawContext& context)
{
    m_ViewportDx8->TraceDraw(EDx8DrawOp::DrawPass, this, m_CurrentPass, context.m_DrawRecord);
}

void CDx8ShaderRecord::EndPass()
{
    m_ViewportDx8->TraceDraw(EDx8DrawOp::EndPass, this, m_CurrentPass, nullptr);
    m_CurrentPass = -1;
}
