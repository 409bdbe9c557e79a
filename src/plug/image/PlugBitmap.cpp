#include "plug/image/PlugBitmap.h"

#include "plug/base/PlugFile.h"

MW_REGISTER_CLASS(CPlugBitmap, CPlug)

u32 CPlugBitmap::s_TextureQuality = 0;
CPlugBitmap::ChangeHook CPlugBitmap::s_ChangeHook = nullptr;
void* CPlugBitmap::s_ChangeContext = nullptr;

CPlugBitmap::CPlugBitmap() : m_Flags(DefaultFlags) {}

CPlugBitmap::~CPlugBitmap() = default;

void CPlugBitmap::SetDynamicKind(u32 kind)
{
    m_Flags = (m_Flags & ~DynamicKindMask) | ((kind << DynamicKindShift) & DynamicKindMask);
}

void CPlugBitmap::SetDirty(u32 flag)
{
    if (flag == 0)
    {
        m_Flags &= ~Flag_Changed;
        return;
    }
    m_Flags |= Flag_Changed;
    if (m_RendererData != nullptr && s_ChangeHook != nullptr)
        s_ChangeHook(s_ChangeContext, this);
}

void CPlugBitmap::SetChangeHook(ChangeHook hook, void* context)
{
    s_ChangeHook = hook;
    s_ChangeContext = context;
}
