#include "plug/image/PlugBitmap.h"

#include "plug/base/PlugFile.h"

MW_REGISTER_CLASS(CPlugBitmap, CPlug)

CPlugBitmap::CPlugBitmap() : m_Flags(DefaultFlags) {}

CPlugBitmap::~CPlugBitmap() = default;

void CPlugBitmap::SetDynamicKind(u32 kind)
{
    m_Flags = (m_Flags & ~DynamicKindMask) | ((kind << DynamicKindShift) & DynamicKindMask);
}
