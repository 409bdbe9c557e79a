// A Direct3D viewport over the recording backend, for the renderer's tests.
#pragma once

#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberPath.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "plug/image/PlugBitmap.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

// Gives a bitmap a small plain 4-byte image (the texture keeper uploads only
// bitmaps that have one) and returns it.
template <class T>
T* WithImage(T* bitmap, u32 width = 4, u32 height = 4)
{
    constexpr f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    bitmap->InitPlainImage(grey, width, height, 4, CPlugBitmap::Color);
    return bitmap;
}

struct SVisionTestViewport
{
    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    static constexpr u32 VideoBudget = 32u << 20;

    // A windowed device of the profile (hardware processing) given to a new
    // viewport (or to the one given); without device when asked.
    explicit SVisionTestViewport(const SRenderProfile& profile, bool withDevice = true,
                                 CVisionViewportDx8* viewport = nullptr)
        : m_System(RenderCreateRecordingSystem(profile)),
          m_Viewport(viewport != nullptr ? viewport : new CVisionViewportDx8)
    {
        if (!withDevice)
            return;
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, params,
                               m_Device);
        m_Viewport->SetDeviceForTests(m_System.Get(), m_Device.Get());
        // The texture budget a device set-up starts from.
        m_Viewport->m_VideoByteFree = s32(VideoBudget);
        Recording().ClearRecords();
    }
    ~SVisionTestViewport()
    {
        m_Viewport = nullptr;
        // A device creation sets the global level to what its device allows.
        CVisionViewportDx8::s_AnisotropicLevel = 0;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
    }

    CVisionViewportDx8* operator->() const { return m_Viewport.Get(); }
    CRecordingDevice& Recording() const { return static_cast<CRecordingDevice&>(*m_Device.Get()); }

    // Member writes and reads by id, through the member path.
    template <class T>
    u32 Set(u32 memberId, T value) const
    {
        CMwMemberPath path;
        path.SetFromMemberIds({memberId});
        return m_Viewport->ParamSet(&path, &value);
    }
    template <class T>
    T Get(u32 memberId) const
    {
        CMwMemberPath path;
        path.SetFromMemberIds({memberId});
        CMwValueHolder holder;
        if (m_Viewport->ParamGet(&path, &holder) != MwParam_Ok || holder.m_Value == nullptr)
            return T{};
        return *static_cast<const T*>(holder.m_Value);
    }
    // A node member's value is the node itself.
    CMwNod* GetNod(u32 memberId) const
    {
        CMwMemberPath path;
        path.SetFromMemberIds({memberId});
        CMwValueHolder holder;
        if (m_Viewport->ParamGet(&path, &holder) != MwParam_Ok)
            return nullptr;
        return static_cast<CMwNod*>(const_cast<void*>(holder.m_Value));
    }
};
