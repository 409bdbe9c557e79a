/*
 * Keeps the bitmap's changed bit and routes each setting of it to one class-wide hook with its
 * context.
 */
#include "plug/bitmap/PlugBitmap.h"

MW_REGISTER_CLASS(CPlugBitmap, CPlug)

u32 CPlugBitmap::s_TextureQuality = 0;
CPlugBitmap::ChangeHook CPlugBitmap::s_ChangeHook = nullptr;
void* CPlugBitmap::s_ChangeContext = nullptr;

CPlugBitmap::CPlugBitmap() = default;

CPlugBitmap::~CPlugBitmap() = default;

void CPlugBitmap::SetDirty(u32 flag)
{
    if (flag == 0)
    {
        m_BitmapFlags &= ~Flag_Changed;
        return;
    }
    m_BitmapFlags |= Flag_Changed;
    // Without a renderer record there is no device texture to refresh, so only the bit changes.
    if (m_RendererData != nullptr && s_ChangeHook != nullptr)
        s_ChangeHook(s_ChangeContext, this);
}

void CPlugBitmap::SetChangeHook(ChangeHook hook, void* context)
{
    s_ChangeHook = hook;
    s_ChangeContext = context;
}
