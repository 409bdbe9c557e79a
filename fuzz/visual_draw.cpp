// Fuzz target: a visual whose kind, counts, indices, skin records and
// sub-visual table come from the input, registered with a viewport on the
// recording backend and prepared and drawn over two frames (with a loss of
// the device's buffers between them); removing it must leave the geometry
// and index counters at zero.
//
// The recording system, its device and the viewport are made once a process
// (their format tables take a while to fill); each input is registered,
// drawn and removed on them, and leaves them as it found them.
//
// Header bytes: kind (0..12), flags (bit 0 static geometry, bit 1 static
// indexation, bit 2 normal, bit 3 colour, bit 4 sorted sprites, bit 5
// software skinning, bit 6 mixed processing, bit 7 deferred static buffer),
// vertex count, index count, skin code (0..7), sub-visual count (0..7), the
// drawn sub-visual, fill mode, texture-set count (0..3), bone count (0..7),
// grid columns, clip-plane mask. Then the vertices (40 bytes each), the
// indices (2 bytes each), the skin records, the sub-visual entries (12 bytes
// each), zero where the input ends.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "plug/visual/PlugVisualGrid.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualIndexedStrip.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "plug/visual/PlugVisualLines.h"
#include "plug/visual/PlugVisualQuads.h"
#include "plug/visual/PlugVisualSprite.h"
#include "plug/visual/PlugVisualStrip.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "plug/visual/PlugVisualVertexs.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
constexpr size_t HeaderBytes = 12;

struct SDrawTarget
{
    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    u32 m_BuffersProcessing = 0; // the processing the dynamic buffers were made for
};

SDrawTarget& Target()
{
    static SDrawTarget s_Target = []
    {
        CMwClassInfo::InitAll();
        SDrawTarget target;
        target.m_System = RenderCreateRecordingSystem(RenderProfilePc2());
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        target.m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_MixedVertexProcessing,
                                      params, target.m_Device);
        static_cast<CRecordingDevice*>(target.m_Device.Get())->GetLog().m_Enabled = false;
        target.m_Viewport = new CVisionViewportDx8;
        target.m_Viewport->SetDeviceForTests(target.m_System.Get(), target.m_Device.Get());
        target.m_BuffersProcessing = target.m_Viewport->m_VertexProcessing;
        target.m_Viewport->CreateDynamicBuffers();
        return target;
    }();
    return s_Target;
}

// Reads bytes from the input, zero past its end.
struct SReader
{
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = HeaderBytes;

    void Read(void* out, size_t bytes)
    {
        if (out == nullptr || bytes == 0)
            return;
        const size_t given = m_At < m_Size ? std::min(bytes, m_Size - m_At) : 0;
        std::memcpy(out, m_Data + m_At, given);
        std::memset(static_cast<u8*>(out) + given, 0, bytes - given);
        m_At += bytes;
    }
};

CPlugVisual* MakeVisual(u32 kind, u32 gridColumns, u32 vertexCount)
{
    switch (kind)
    {
    case 0:
        return new CPlugVisualTriangles;
    case 1:
        return new CPlugVisualIndexedTriangles;
    case 2:
        return new CPlugVisualIndexedStrip;
    case 3:
    case 4:
    case 5:
    {
        auto* lines = new CPlugVisualIndexedLines;
        lines->SetMode(kind - 3);
        return lines;
    }
    case 6:
        return new CPlugVisualLines;
    case 7:
        return new CPlugVisualQuads;
    case 8:
    case 9:
    {
        auto* sprites = new CPlugVisualSprite;
        sprites->SetRenderMode(kind - 8);
        return sprites;
    }
    case 10:
        return new CPlugVisualStrip;
    case 11:
        return new CPlugVisualVertexs;
    default:
    {
        auto* grid = new CPlugVisualGrid;
        grid->SetVertexCount(vertexCount);
        const u32 columns = std::max(gridColumns, 1u);
        grid->SetGridVertices(columns, vertexCount / columns, grid->GetVertices());
        return grid;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SDrawTarget& target = Target();
    if (size < HeaderBytes)
        return 0;
    const u32 kind = data[0] % 13;
    const u32 flags = data[1];
    const u32 vertexCount = data[2];
    const u32 indexCount = data[3];
    const u32 skinCode = data[4] % 8;
    const u32 subCount = data[5] % 8;
    const u32 subIndex = data[6] % 8;
    const u32 fillMode = data[7] % 4;
    const u32 sets = data[8] % 4;
    const u32 bones = data[9] % 8;
    const u32 gridColumns = data[10] % 16;
    const u32 clipMask = data[11];

    CMwNodRef<CPlugVisual> visual = MakeVisual(kind, gridColumns, vertexCount);
    auto* visual3D = static_cast<CPlugVisual3D*>(visual.Get());
    SReader reader{data, size};
    if (kind != 12)
        visual3D->SetVertexCount(vertexCount);
    for (u32 i = 0; i < visual3D->GetVertexCount(); ++i)
    {
        u8 bytes[CPlugVertex::Bytes];
        reader.Read(bytes, sizeof(bytes));
        visual3D->GetVertices()[i].FromBytes(bytes);
    }
    if (kind >= 1 && kind <= 5)
    {
        auto* indexed = static_cast<CPlugVisualIndexed*>(visual.Get());
        for (u32 i = 0; i < indexCount; ++i)
        {
            u16 index = 0;
            reader.Read(&index, 2);
            indexed->GetIndices().Add(index);
        }
    }
    if (kind == 10)
        static_cast<CPlugVisualStrip*>(visual.Get())->SetRows(indexCount, data[9], data[10]);
    if (kind == 8 || kind == 9)
        static_cast<CPlugVisualSprite*>(visual.Get())->SetSortBackToFront((flags & 16) != 0);
    u32 visualFlags = 0;
    if (flags & 1)
        visualFlags |= CPlugVisual::Flag_IsGeometryStatic;
    if (flags & 2)
        visualFlags |= CPlugVisual::Flag_IsIndexationStatic;
    if (flags & 4)
        visualFlags |= CPlugVisual::Flag_UseNormal;
    if (flags & 8)
        visualFlags |= CPlugVisual::Flag_UseColorVertex;
    visual->AddFlags(visualFlags);
    for (u32 s = 0; s < sets; ++s)
        visual->AddTexCoords(1.f, 1.f, 0.f, 0.f);
    const u32 code = std::min(skinCode, CPlugVisual::MaxSkinCode);
    if (code != 0)
    {
        visual->SetSkinCode(code);
        reader.Read(visual->GetSkinData(), visual->GetSkinDataBytes());
        visual->GetSkinBindLocations().SetCount(bones);
        for (u32 b = 0; b < bones; ++b)
            visual->GetSkinBindLocations()[b] = GmIso4Identity;
    }
    visual->GetSubVisuals().SetCount(subCount);
    for (u32 s = 0; s < subCount; ++s)
    {
        u32 entry[3];
        reader.Read(entry, sizeof(entry));
        visual->GetSubVisuals()[s] = {entry[0], entry[1], entry[2]};
    }

    {
        auto* recording = static_cast<CRecordingDevice*>(target.m_Device.Get());
        CVisionViewportDx8* viewport = target.m_Viewport.Get();
        viewport->m_IsSkinningDoneByKernova = (flags & 32) != 0;
        const u32 processing =
            (flags & 64) ? CVisionViewportDx8::Processing_Mixed : CVisionViewportDx8::Processing_Hardware;
        viewport->m_VertexProcessing = processing;
        if (processing != target.m_BuffersProcessing)
        {
            viewport->CreateDynamicBuffers();
            target.m_BuffersProcessing = processing;
        }
        viewport->PushModel(CHmsModelState{});
        viewport->m_SkeletonBones.assign(bones, GmIso4Identity);
        target.m_Device->BeginScene();
        if (viewport->VisualAdd(visual.Get(), 0, (flags & 128) != 0) != 0)
        {
            Dx8VisualRecord* record = viewport->FindVisualRecord(visual.Get());
            for (u32 frame = 0; frame < 2 && record != nullptr; ++frame)
            {
                ++viewport->m_FrameCount;
                for (SDx8DynamicBuffer& buffer : viewport->m_DynamicVertexBuffers)
                    buffer.NewFrame();
                if (viewport->PrepareVisual(record, nullptr, fillMode, nullptr, subIndex))
                    viewport->DrawVisual(record, clipMask);
                viewport->ReleaseVisualDeviceBuffers();
            }
        }
        target.m_Device->EndScene();
        viewport->RemoveAllResources(0);
        viewport->PopModel();
        if (viewport->m_UsedVBCount != 0 || viewport->m_BytesUsedByGeometry != 0 ||
            viewport->m_UsedIBCount != 0 || viewport->m_BytesUsedByIndexation != 0 ||
            recording->GetOverwriteLocks() != 0)
            __builtin_trap();
    }
    return 0;
}
