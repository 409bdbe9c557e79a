// A viewport on the recording backend with its dynamic buffers, inside a
// scene, for the tests of visual records, streams, indices and draws; and
// small visuals to draw.
#pragma once

#include "VisionTestViewport.h"

#include "platform/render/RenderTypes.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "vision/Dx8VisualRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Gives access to the tangents a visual keeps.
class CTangentTriangles : public CPlugVisualTriangles
{
public:
    using CPlugVisual3D::m_Tangents;
};

class VisionVisualFixture : public testing::Test
{
protected:
    explicit VisionVisualFixture(const SRenderProfile& profile = RenderProfilePc2()) : m_Test(profile)
    {
        V().m_IsSkinningDoneByKernova = 0;
        V().CreateDynamicBuffers();
        Device().BeginScene();
        CHmsModelState model;
        V().PushModel(model);
        Device().ClearRecords();
    }
    ~VisionVisualFixture() override
    {
        Device().EndScene();
        V().RemoveAllResources(0);
    }

    CVisionViewportDx8& V() { return *m_Test.m_Viewport.Get(); }
    CRecordingDevice& Device() { return m_Test.Recording(); }

    // Registers the visual (kept alive by the fixture) and returns its record.
    Dx8VisualRecord* Add(CPlugVisual* visual, bool wantSoftware = false, bool deferStatic = false)
    {
        m_Visuals.emplace_back(visual);
        EXPECT_EQ(V().VisualAdd(visual, wantSoftware, deferStatic), 1u);
        return V().FindVisualRecord(visual);
    }
    // Prepares and draws; false when the preparation gave nothing to draw.
    bool Draw(Dx8VisualRecord* record, u32 fillMode = 0, u32 subVisual = 0, u32 clipMask = 0)
    {
        const bool ready = V().PrepareVisual(record, nullptr, fillMode, nullptr, subVisual);
        V().DrawVisual(record, clipMask);
        return ready;
    }
    // The next frame as the frame begin gives it to the buffers.
    void NextFrame()
    {
        ++V().m_FrameCount;
        for (SDx8DynamicBuffer& buffer : V().m_DynamicVertexBuffers)
            buffer.NewFrame();
    }
    // The bytes of a buffer as floats or words from a byte offset.
    static f32 F32At(const CRenderBuffer& buffer, size_t offset)
    {
        f32 value = 0.f;
        std::memcpy(&value, buffer.GetBytes().data() + offset, 4);
        return value;
    }
    static u32 U32At(const CRenderBuffer& buffer, size_t offset)
    {
        u32 value = 0;
        std::memcpy(&value, buffer.GetBytes().data() + offset, 4);
        return value;
    }
    static u16 U16At(const CRenderBuffer& buffer, size_t index)
    {
        u16 value = 0;
        std::memcpy(&value, buffer.GetBytes().data() + 2 * index, 2);
        return value;
    }
    // The last call of the name, its arguments (empty when none).
    std::vector<uint64_t> LastArgs(const char* name)
    {
        const SRenderCall* call = Device().GetLog().Last(name);
        return call != nullptr ? call->m_Args : std::vector<uint64_t>{};
    }

    SVisionTestViewport m_Test;
    std::vector<CMwNodRef<CPlugVisual>> m_Visuals;
};

// Fills a 3D visual with count vertices: vertex i at (i, 2i, 3i), normal
// (0, 1, 0), colour (r, g, b, a) = (1, 0.5, 0.25, 1).
// The visual draws position only, its indices (if any) change.
template <class T>
T* WithVertices(T* visual, u32 count)
{
    visual->SetUseNormal(false);
    visual->SetIsIndexationStatic(false);
    visual->SetVertexCount(count);
    CPlugVertex* v = visual->GetVertices();
    for (u32 i = 0; i < count; ++i)
        v[i] = {{f32(i), 2.f * f32(i), 3.f * f32(i)}, {0.f, 1.f, 0.f}, {1.f, 0.5f, 0.25f, 1.f}};
    return visual;
}
