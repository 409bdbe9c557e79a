#include "vision/Dx8TextureKeeper.h"

u32 CDx8TextureKeeper::s_TextureCount = 0;
u32 CDx8TextureKeeper::s_VideoBytes = 0;

bool CDx8TextureKeeper::Upload(SRecord& /*record*/, CPlugBitmap* /*bitmap*/, u32 /*flag*/)
{
    return true;
}

void CDx8TextureKeeper::UploadExtra(SRecord& /*record*/, CPlugBitmap* /*bitmap*/) {}

void CDx8TextureKeeper::ReleaseDevice(SRecord& record)
{
    record.m_SystemTexture = nullptr;
    record.m_VideoTexture = nullptr;
}

bool CDx8TextureKeeper::CanDropLevel(const SRecord& record)
{
    return record.m_VideoTexture != nullptr;
}

void CDx8TextureKeeper::DropLevel(SRecord& record)
{
    ++record.m_SkippedLevels;
}
