// A Direct3D viewport on a recording device (log off, in a scene) with its
// dynamic buffers and one model state, for the renderer's benchmarks.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "vision/VisionViewportDx8.h"

struct SVisionBenchViewport
{
    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;

    SVisionBenchViewport()
    {
        CMwClassInfo::InitAll();
        m_System = RenderCreateRecordingSystem(RenderProfilePc2());
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, params,
                               m_Device);
        Recording().GetLog().m_Enabled = false;
        Recording().BeginScene();
        m_Viewport = new CVisionViewportDx8;
        m_Viewport->SetDeviceForTests(m_System.Get(), m_Device.Get());
        m_Viewport->CreateDynamicBuffers();
        m_Viewport->PushModel(CHmsModelState{});
    }
    CRecordingDevice& Recording() const { return static_cast<CRecordingDevice&>(*m_Device.Get()); }
};
