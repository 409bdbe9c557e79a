/*
 * Implements the recording backend's resources: surfaces backed by CPU byte stores, textures built
 * as chains of such surfaces, and vertex or index buffers. Every resource shares one
 * SRenderDeviceShared with its device. It takes its serial from there, adds its video bytes to the
 * shared total while it lives, and logs each call there. Lock and unlock pairs guard the byte
 * stores, and a write lock raises a version counter. Buffer locks also track changed and written
 * ranges per frame, so an overlapping no-overwrite lock is counted and reported.
 */
#include "platform/render/RenderResources.h"

#include "platform/render/RenderFormat.h"
#include "platform/render/RenderReport.h"

#include <algorithm>

// m_Serial's initializer reads m_Shared, so m_Shared must be declared before m_Serial: members are
// initialised in declaration order, not in list order.
CRenderResource::CRenderResource(std::shared_ptr<SRenderDeviceShared> shared, uint32_t type, uint32_t pool,
                                 uint64_t videoBytes)
    : m_Shared(std::move(shared)), m_Type(type), m_Pool(pool), m_Serial(m_Shared->m_NextSerial++),
      m_VideoBytes(videoBytes)
{
    // Paired with the subtraction in the destructor, so the shared total holds only live
    // resources.
    m_Shared->m_VideoBytesUsed += m_VideoBytes;
}

CRenderResource::~CRenderResource()
{
    m_Shared->m_VideoBytesUsed -= m_VideoBytes;
    // Only resources that went through CountAsDefaultPool decrement, which keeps the shared count
    // balanced.
    if (m_IsCounted)
        --m_Shared->m_DefaultPoolResources;
}

void CRenderResource::CountAsDefaultPool()
{
    // Repeat calls and non-default pools change nothing.
    if (!m_IsCounted && m_Pool == RenderPool_Default)
    {
        m_IsCounted = true;
        ++m_Shared->m_DefaultPoolResources;
    }
}

void CRenderResource::Log(const char* name, std::initializer_list<uint64_t> args, RenderResult result) const
{
    m_Shared->m_Log.Add(name, args, result);
}

// ---- Surface ----

CRenderSurface::CRenderSurface(std::shared_ptr<SRenderDeviceShared> shared, uint32_t format, uint32_t width,
                               uint32_t height, uint32_t usage, uint32_t pool, uint32_t multiSampleType,
                               uint32_t rowPadding, uint64_t videoBytes)
    : CRenderResource(std::move(shared), RenderResource_Surface, pool, videoBytes), m_Format(format),
      m_Width(width), m_Height(height), m_Usage(usage), m_MultiSampleType(multiSampleType),
      m_Pitch(RenderRowBytes(format, width) + rowPadding),
      m_Bytes(static_cast<size_t>(m_Pitch) * RenderRowCount(format, height), 0)
{
}

RenderResult CRenderSurface::GetDesc(SRenderSurfaceDesc& desc) const
{
    desc.m_Format = m_Format;
    desc.m_Type = RenderResource_Surface;
    desc.m_Usage = m_Usage;
    desc.m_Pool = m_Pool;
    // The size comes from the format and the extent only, so row padding in m_Pitch never appears
    // in it.
    desc.m_Size = RenderLevelBytes(m_Format, m_Width, m_Height);
    desc.m_MultiSampleType = m_MultiSampleType;
    desc.m_Width = m_Width;
    desc.m_Height = m_Height;
    return RenderOk;
}

RenderResult CRenderSurface::LockRect(SRenderLockedRect& locked, const SRenderRect* rect, uint32_t flags)
{
    RenderResult result = RenderOk;
    size_t offset = 0;
    if (m_IsLocked)
        result = RenderErr_InvalidCall;
    else if (rect != nullptr)
    {
        // The rect is half-open: right and bottom are exclusive, so {0,0,4,4} is valid on a 4x4
        // surface, while an empty or inverted rect is refused.
        if (rect->m_Left < 0 || rect->m_Top < 0 || rect->m_Left >= rect->m_Right ||
            rect->m_Top >= rect->m_Bottom || static_cast<uint32_t>(rect->m_Right) > m_Width ||
            static_cast<uint32_t>(rect->m_Bottom) > m_Height)
            result = RenderErr_InvalidCall;
        else
        {
            const uint32_t left = static_cast<uint32_t>(rect->m_Left);
            const uint32_t top = static_cast<uint32_t>(rect->m_Top);
            const uint32_t block = RenderFormatBlockBytes(m_Format);
            // Block formats address 4x4 blocks: left 8 and top 12 with 8-byte blocks and a pitch
            // of 32 give 3 * 32 + 2 * 8 = 112. Other formats address pixels: top 2 and left 3 at 4
            // bytes per pixel with a pitch of 64 give 2 * 64 + 3 * 4 = 140.
            offset = block ? static_cast<size_t>(top / 4) * m_Pitch + static_cast<size_t>(left / 4) * block
                           : static_cast<size_t>(top) * m_Pitch +
                                 static_cast<size_t>(left) * RenderFormatBytesPerPixel(m_Format);
        }
    }
    // The device hook runs only for a lock that will succeed, and before m_IsLocked is set.
    if (RenderSucceeded(result) && m_Shared->m_BeforeLock)
        m_Shared->m_BeforeLock(*this);
    if (RenderSucceeded(result))
    {
        m_IsLocked = true;
        // Recorded so that UnlockRect raises m_Version only after a lock that could write.
        m_IsWriteLock = (flags & RenderLock_ReadOnly) == 0;
        locked.m_Pitch = static_cast<int32_t>(m_Pitch);
        locked.m_Bits = m_Bytes.data() + offset;
    }
    Log("Surface::LockRect", {m_Serial, rect != nullptr, flags}, result);
    return result;
}

RenderResult CRenderSurface::UnlockRect()
{
    // Unlocking a surface that is not locked fails, but the call still clears the flag and is
    // logged.
    const RenderResult result = m_IsLocked ? RenderOk : RenderErr_InvalidCall;
    if (m_IsLocked && m_IsWriteLock)
        ++m_Version;
    m_IsLocked = false;
    Log("Surface::UnlockRect", {m_Serial}, result);
    return result;
}

// ---- Textures ----

uint32_t CRenderBaseTexture::FullChainLevels(uint32_t width, uint32_t height)
{
    // Counts halvings of the larger side down to 1: 256x64 gives 256, 128, ..., 1, which is 9
    // levels. A side of 0 or 1 gives 1 level.
    uint32_t levels = 1;
    for (uint32_t size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

CRenderBaseTexture::CRenderBaseTexture(std::shared_ptr<SRenderDeviceShared> shared, uint32_t type,
                                       uint32_t faces, uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t usage, uint32_t format, uint32_t pool, uint32_t rowPadding,
                                       uint64_t videoBytes)
    : CRenderResource(std::move(shared), type, pool, videoBytes), m_FaceCount(faces),
      m_LevelCount(levels == 0 ? FullChainLevels(width, height)
                               : std::min(levels, FullChainLevels(width, height))),
      m_Usage(usage), m_Format(format)
{
    // Surfaces are stored face-major (face * m_LevelCount + level), which is the index GetSurface
    // reads. Each level halves both sides but never goes below 1, so 8x2 gives 8x2, 4x1, 2x1, 1x1.
    // Level surfaces are made with 0 video bytes, so the shared total is charged only through the
    // texture's own videoBytes.
    for (uint32_t face = 0; face < m_FaceCount; ++face)
    {
        uint32_t w = width;
        uint32_t h = height;
        for (uint32_t level = 0; level < m_LevelCount; ++level)
        {
            // Adopt takes over the new surface's first reference, so the vector is its only
            // holder.
            m_Surfaces.push_back(CRenderRef<CRenderSurface>::Adopt(
                new CRenderSurface(m_Shared, format, w, h, usage, pool, 0, rowPadding, 0)));
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
}

CRenderSurface* CRenderBaseTexture::GetSurface(uint32_t face, uint32_t level) const
{
    // Out-of-range faces or levels return null, and every caller turns that into
    // RenderErr_InvalidCall.
    if (face >= m_FaceCount || level >= m_LevelCount)
        return nullptr;
    return m_Surfaces[face * m_LevelCount + level].Get();
}

RenderResult CRenderBaseTexture::GetLevelDesc(uint32_t level, SRenderSurfaceDesc& desc) const
{
    // Describes face 0 only; all faces are built with the same sizes per level.
    const CRenderSurface* surface = GetSurface(0, level);
    if (surface == nullptr)
        return RenderErr_InvalidCall;
    return surface->GetDesc(desc);
}

RenderResult CRenderBaseTexture::LockFace(uint32_t face, uint32_t level, SRenderLockedRect& locked,
                                          const SRenderRect* rect, uint32_t flags)
{
    CRenderSurface* surface = GetSurface(face, level);
    return surface ? surface->LockRect(locked, rect, flags) : RenderErr_InvalidCall;
}

RenderResult CRenderBaseTexture::UnlockFace(uint32_t face, uint32_t level)
{
    CRenderSurface* surface = GetSurface(face, level);
    return surface ? surface->UnlockRect() : RenderErr_InvalidCall;
}

CRenderTexture::CRenderTexture(std::shared_ptr<SRenderDeviceShared> shared, uint32_t width, uint32_t height,
                               uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                               uint32_t rowPadding, uint64_t videoBytes)
    : CRenderBaseTexture(std::move(shared), RenderResource_Texture, 1, width, height, levels, usage, format,
                         pool, rowPadding, videoBytes)
{
}

RenderResult CRenderTexture::GetSurfaceLevel(uint32_t level, CRenderRef<CRenderSurface>& surface) const
{
    // Assigning the raw pointer adds a reference, so the caller holds the surface. An out-of-range
    // level leaves the reference empty and releases what it held before.
    surface = GetSurface(0, level);
    return surface ? RenderOk : RenderErr_InvalidCall;
}

CRenderCubeTexture::CRenderCubeTexture(std::shared_ptr<SRenderDeviceShared> shared, uint32_t edge,
                                       uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                       uint32_t rowPadding, uint64_t videoBytes)
    : CRenderBaseTexture(std::move(shared), RenderResource_CubeTexture, 6, edge, edge, levels, usage, format,
                         pool, rowPadding, videoBytes)
{
}

RenderResult CRenderCubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level,
                                                   CRenderRef<CRenderSurface>& surface) const
{
    surface = GetSurface(face, level);
    return surface ? RenderOk : RenderErr_InvalidCall;
}

// ---- Buffers ----

CRenderBuffer::CRenderBuffer(std::shared_ptr<SRenderDeviceShared> shared, uint32_t type, uint32_t length,
                             uint32_t usage, uint32_t format, uint32_t fvf, uint32_t pool,
                             uint64_t videoBytes)
    : CRenderResource(std::move(shared), type, pool, videoBytes), m_Desc{format, type,   usage,
                                                                         pool,   length, fvf},
      m_Bytes(length, 0)
{
}

RenderResult CRenderBuffer::GetDesc(SRenderBufferDesc& desc) const
{
    desc = m_Desc;
    return RenderOk;
}

RenderResult CRenderBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags)
{
    // A size of 0 locks from offset to the end: the check uses end = offset, and the tracked range
    // runs to the buffer size. The 64-bit sum keeps offset + size from wrapping around and getting
    // past the check.
    const uint64_t end = static_cast<uint64_t>(offset) + (size == 0 ? 0 : size);
    RenderResult result = RenderOk;
    if (m_IsLocked || data == nullptr || offset > m_Desc.m_Size || end > m_Desc.m_Size)
        result = RenderErr_InvalidCall;
    else
    {
        m_IsLocked = true;
        *data = m_Bytes.data() + offset;
        TrackWrittenBytes(offset, size == 0 ? m_Desc.m_Size : static_cast<uint32_t>(end), flags);
    }
    Log("Buffer::Lock", {m_Serial, offset, size, flags}, result);
    return result;
}

void CRenderBuffer::TrackWrittenBytes(uint32_t begin, uint32_t end, uint32_t flags)
{
    if ((flags & RenderLock_ReadOnly) != 0)
        return;
    ++m_Version;
    // An empty changed range (end not past begin) is replaced. Otherwise it widens to cover both:
    // 0..16 followed by 32..48 gives 0..48.
    if (m_ChangedEnd <= m_ChangedBegin)
    {
        m_ChangedBegin = begin;
        m_ChangedEnd = end;
    }
    else
    {
        m_ChangedBegin = std::min(m_ChangedBegin, begin);
        m_ChangedEnd = std::max(m_ChangedEnd, end);
    }
    const uint32_t frame = m_Shared->m_FrameNumber;
    // The written range counts only within the current frame; a discard or a new frame starts it
    // again.
    const bool sameFrame = m_WrittenFrame == frame && m_WrittenEnd > m_WrittenBegin;
    if ((flags & RenderLock_Discard) != 0 || !sameFrame)
    {
        m_WrittenBegin = begin;
        m_WrittenEnd = end;
        m_WrittenFrame = frame;
        return;
    }
    // The test is an overlap of half-open ranges: with 0..64 written, a no-overwrite lock of
    // 32..96 is reported, but 64..96 is not.
    if ((flags & RenderLock_NoOverwrite) != 0 && begin < m_WrittenEnd && end > m_WrittenBegin)
    {
        ++m_Shared->m_OverwriteLocks;
        RenderReport("Buffer %u: no-overwrite lock of bytes %u..%u written since the last discard",
                     static_cast<unsigned>(m_Serial), static_cast<unsigned>(begin),
                     static_cast<unsigned>(end));
    }
    // Every non-discard write in the same frame widens the written range, whether it was reported
    // or not.
    m_WrittenBegin = std::min(m_WrittenBegin, begin);
    m_WrittenEnd = std::max(m_WrittenEnd, end);
}

RenderResult CRenderBuffer::Unlock()
{
    // As with surfaces, an unmatched Unlock fails but still clears the flag and is logged.
    const RenderResult result = m_IsLocked ? RenderOk : RenderErr_InvalidCall;
    m_IsLocked = false;
    Log("Buffer::Unlock", {m_Serial}, result);
    return result;
}
