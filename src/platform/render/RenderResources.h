// The resources of a render device: surfaces, textures, cube textures,
// vertex and index buffers. Their memory lives on the CPU with a real pitch
// (the rows may be padded), so code that walks rows one by one is exercised
// the same way a driver's memory would; a lock hands out the bytes.
#pragma once

#include "platform/render/RenderCallLog.h"
#include "platform/render/RenderRecords.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResult.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CRenderSurface;

// What a backend keeps beside a resource (its GPU objects); goes with the resource.
class CRenderBackendData
{
public:
    virtual ~CRenderBackendData() = default;
};

// What a device shares with the resources it made: the call log, the count
// of video bytes in use, and the serial numbers that name objects in the log.
struct SRenderDeviceShared
{
    CRenderCallLog m_Log;
    uint64_t m_VideoBytesUsed = 0;
    uint32_t m_NextSerial = 1;
    // Default-pool resources the caller made and still holds (a Reset needs none).
    uint32_t m_DefaultPoolResources = 0;
    // Called before a surface's bytes are handed out by a lock: a backend that
    // draws elsewhere brings them up to date there.
    std::function<void(CRenderSurface&)> m_BeforeLock;
    // Frames presented so far: a buffer's no-overwrite check spans one frame.
    uint32_t m_FrameNumber = 0;
    // No-overwrite locks that reached bytes written since the buffer's last
    // discard in the same frame.
    uint32_t m_OverwriteLocks = 0;
};

class CRenderResource : public CRenderCounted
{
public:
    ~CRenderResource() override;

    uint32_t GetType() const { return m_Type; }
    uint32_t GetPool() const { return m_Pool; }
    // Number of the object in the call log (unique per device).
    uint32_t GetSerial() const { return m_Serial; }
    // Counts the resource among those a Reset needs released (while it lives).
    void CountAsDefaultPool();
    // The backend's own data of the resource (null until set).
    CRenderBackendData* GetBackendData() const { return m_BackendData.get(); }
    void SetBackendData(std::unique_ptr<CRenderBackendData> data) { m_BackendData = std::move(data); }

protected:
    // videoBytes: bytes counted as video memory while the resource lives.
    CRenderResource(std::shared_ptr<SRenderDeviceShared> shared, uint32_t type, uint32_t pool,
                    uint64_t videoBytes);
    void Log(const char* name, std::initializer_list<uint64_t> args, RenderResult result) const;

    std::shared_ptr<SRenderDeviceShared> m_Shared;
    uint32_t m_Type;
    uint32_t m_Pool;
    uint32_t m_Serial;
    uint64_t m_VideoBytes;
    bool m_IsCounted = false;
    std::unique_ptr<CRenderBackendData> m_BackendData;
};

class CRenderSurface : public CRenderResource
{
public:
    // rowPadding: bytes added after each row (to pitches that are not the row size).
    CRenderSurface(std::shared_ptr<SRenderDeviceShared> shared, uint32_t format, uint32_t width,
                   uint32_t height, uint32_t usage, uint32_t pool, uint32_t multiSampleType,
                   uint32_t rowPadding, uint64_t videoBytes);

    RenderResult GetDesc(SRenderSurfaceDesc& desc) const;
    // Locks the whole surface (rect null) or a rectangle inside it; a surface
    // already locked, or a rectangle outside it, is an invalid call.
    RenderResult LockRect(SRenderLockedRect& locked, const SRenderRect* rect, uint32_t flags);
    RenderResult UnlockRect();

    // Direct access for the backend and for tests.
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetFormat() const { return m_Format; }
    uint32_t GetPitch() const { return m_Pitch; }
    uint8_t* GetBits() { return m_Bytes.data(); }
    const uint8_t* GetBits() const { return m_Bytes.data(); }
    uint8_t* GetRow(uint32_t row) { return m_Bytes.data() + static_cast<size_t>(row) * m_Pitch; }
    bool IsLocked() const { return m_IsLocked; }
    // Counts the unlocks of writing locks: tells a backend that keeps a copy
    // of the bytes when its copy is old. MarkWritten counts a direct write.
    uint32_t GetVersion() const { return m_Version; }
    void MarkWritten() { ++m_Version; }
    uint32_t GetMultiSampleType() const { return m_MultiSampleType; }
    uint32_t GetUsage() const { return m_Usage; }

private:
    uint32_t m_Format;
    uint32_t m_Width;
    uint32_t m_Height;
    uint32_t m_Usage;
    uint32_t m_MultiSampleType;
    uint32_t m_Pitch;
    bool m_IsLocked = false;
    bool m_IsWriteLock = false;
    uint32_t m_Version = 0;
    std::vector<uint8_t> m_Bytes;
};

// Textures and cube textures: faces x levels of surfaces, each level half the
// size of the one before (never below 1).
class CRenderBaseTexture : public CRenderResource
{
public:
    uint32_t GetLevelCount() const { return m_LevelCount; }
    uint32_t GetFaceCount() const { return m_FaceCount; }
    uint32_t GetFormat() const { return m_Format; }
    uint32_t GetUsage() const { return m_Usage; }
    RenderResult GetLevelDesc(uint32_t level, SRenderSurfaceDesc& desc) const;
    // The surface of one face and level; null when out of range.
    CRenderSurface* GetSurface(uint32_t face, uint32_t level) const;

    // Levels of a full chain for a size (levels 0 asks for the full chain).
    static uint32_t FullChainLevels(uint32_t width, uint32_t height);

protected:
    CRenderBaseTexture(std::shared_ptr<SRenderDeviceShared> shared, uint32_t type, uint32_t faces,
                       uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                       uint32_t pool, uint32_t rowPadding, uint64_t videoBytes);

    RenderResult LockFace(uint32_t face, uint32_t level, SRenderLockedRect& locked, const SRenderRect* rect,
                          uint32_t flags);
    RenderResult UnlockFace(uint32_t face, uint32_t level);

    uint32_t m_FaceCount;
    uint32_t m_LevelCount;
    uint32_t m_Usage;
    uint32_t m_Format;
    std::vector<CRenderRef<CRenderSurface>> m_Surfaces; // face-major
};

class CRenderTexture : public CRenderBaseTexture
{
public:
    CRenderTexture(std::shared_ptr<SRenderDeviceShared> shared, uint32_t width, uint32_t height,
                   uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, uint32_t rowPadding,
                   uint64_t videoBytes);

    RenderResult GetSurfaceLevel(uint32_t level, CRenderRef<CRenderSurface>& surface) const;
    RenderResult LockRect(uint32_t level, SRenderLockedRect& locked, const SRenderRect* rect, uint32_t flags)
    {
        return LockFace(0, level, locked, rect, flags);
    }
    RenderResult UnlockRect(uint32_t level) { return UnlockFace(0, level); }
};

class CRenderCubeTexture : public CRenderBaseTexture
{
public:
    CRenderCubeTexture(std::shared_ptr<SRenderDeviceShared> shared, uint32_t edge, uint32_t levels,
                       uint32_t usage, uint32_t format, uint32_t pool, uint32_t rowPadding,
                       uint64_t videoBytes);

    RenderResult GetCubeMapSurface(uint32_t face, uint32_t level, CRenderRef<CRenderSurface>& surface) const;
    RenderResult LockRect(uint32_t face, uint32_t level, SRenderLockedRect& locked, const SRenderRect* rect,
                          uint32_t flags)
    {
        return LockFace(face, level, locked, rect, flags);
    }
    RenderResult UnlockRect(uint32_t face, uint32_t level) { return UnlockFace(face, level); }
};

// Vertex and index buffers: one block of bytes.
class CRenderBuffer : public CRenderResource
{
public:
    RenderResult GetDesc(SRenderBufferDesc& desc) const;
    // Locks size bytes from offset (size 0: to the end); out of range or
    // already locked is an invalid call. Discard, no-overwrite and no-syslock
    // are accepted; the bytes stay as they were. A no-overwrite lock over
    // bytes written since the last discard of the same frame is reported
    // and counted (SRenderDeviceShared::m_OverwriteLocks).
    RenderResult Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    RenderResult Unlock();

    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    bool IsLocked() const { return m_IsLocked; }
    // Counts the locks that may have written (every lock but a read-only one).
    uint32_t GetVersion() const { return m_Version; }
    // The bytes writing locks reached since the last call, as [begin, end)
    // (begin == end: none); a backend's copy catches up with them.
    void TakeChangedBytes(uint32_t& begin, uint32_t& end)
    {
        begin = m_ChangedBegin;
        end = std::max(m_ChangedBegin, m_ChangedEnd);
        m_ChangedBegin = m_ChangedEnd = 0;
    }

protected:
    CRenderBuffer(std::shared_ptr<SRenderDeviceShared> shared, uint32_t type, uint32_t length, uint32_t usage,
                  uint32_t format, uint32_t fvf, uint32_t pool, uint64_t videoBytes);
    void TrackWrittenBytes(uint32_t begin, uint32_t end, uint32_t flags);

    SRenderBufferDesc m_Desc;
    bool m_IsLocked = false;
    std::vector<uint8_t> m_Bytes;
    // The bytes written since the last discard, and the frame they belong to.
    uint32_t m_WrittenBegin = 0;
    uint32_t m_WrittenEnd = 0;
    uint32_t m_WrittenFrame = 0;
    uint32_t m_Version = 0;
    uint32_t m_ChangedBegin = 0;
    uint32_t m_ChangedEnd = 0;
};

class CRenderVertexBuffer : public CRenderBuffer
{
public:
    CRenderVertexBuffer(std::shared_ptr<SRenderDeviceShared> shared, uint32_t length, uint32_t usage,
                        uint32_t fvf, uint32_t pool, uint64_t videoBytes)
        : CRenderBuffer(std::move(shared), RenderResource_VertexBuffer, length, usage,
                        RenderFormat_VertexData, fvf, pool, videoBytes)
    {
    }
};

class CRenderIndexBuffer : public CRenderBuffer
{
public:
    CRenderIndexBuffer(std::shared_ptr<SRenderDeviceShared> shared, uint32_t length, uint32_t usage,
                       uint32_t format, uint32_t pool, uint64_t videoBytes)
        : CRenderBuffer(std::move(shared), RenderResource_IndexBuffer, length, usage, format, 0, pool,
                        videoBytes)
    {
    }
};
