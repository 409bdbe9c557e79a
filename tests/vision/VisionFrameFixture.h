// A Direct3D viewport made by Init over the recording backend (back buffer
// and depth surface on the target stack, the whole-screen rectangle pushed),
// with the log written to a string; and a zone's lights for the light tests.
#pragma once

#include "foundation/base/Log.h"
#include "hms/HmsLight.h"
#include "hms/HmsLightBuckets.h"
#include "platform/MessageBox.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"
#include "system/SystemWindow.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A zone's light buckets and the corpus lights filed in them.
struct SVisionTestZone
{
    // A lighting corpus light of a new description of type T, filed by kind.
    template <class T>
    T* AddLight(const GmVec3& colour, f32 intensity, const GmIso4& location = GmIso4Identity)
    {
        T* light = new T;
        light->SetColor(colour, intensity);
        light->m_Flags |= GxLight::Flag_DoLighting;
        m_Lights.emplace_back(new CHmsLight);
        m_Lights.back()->SetGxLight(light);
        m_Corpus.push_back(std::make_unique<CHmsCorpusLight>());
        m_Corpus.back()->SetLight(m_Lights.back().Get());
        m_Corpus.back()->SetOwnLocation(location);
        m_Buckets.Add(m_Corpus.back().get());
        return light;
    }

    SHmsLightBuckets m_Buckets;
    std::vector<CMwNodRef<CHmsLight>> m_Lights;
    std::vector<std::unique_ptr<CHmsCorpusLight>> m_Corpus;
};

class VisionFrameFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SALVORIN_HEADLESS", "1", 1);
        CMwClassInfo::InitAll();
        m_OldOutput = GetLog().GetOutput();
        GetLog().SetOutput(&m_Output);
        SetPlatformMessageBoxHook([](const char*, const char*, EPlatformMessageBoxIcon) {});
        m_Window = new CSystemWindow;
        CVisionViewportDx8::s_RestoreTimeSum = 0.f;
    }
    void TearDown() override
    {
        m_Viewport = nullptr;
        CVisionViewportDx8::s_AnisotropicLevel = 0;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
        SetPlatformMessageBoxHook({});
        GetLog().SetOutput(m_OldOutput);
    }

    // The viewport given (a derived one) or a new one, made by Init.
    CVisionViewportDx8* MakeViewport(SRenderProfile profile, u32 width, u32 height,
                                     CVisionViewportDx8* viewport = nullptr)
    {
        profile.m_WindowWidth = width;
        profile.m_WindowHeight = height;
        SetRenderStartupProfile(profile);
        m_Window->m_SizeX = width;
        m_Window->m_SizeY = height;
        m_Viewport = viewport != nullptr ? viewport : new CVisionViewportDx8;
        m_Viewport->Init(m_Window.Get());
        CHmsViewRect whole;
        m_Viewport->RectToPixels(whole);
        m_Viewport->PushViewRect(whole);
        return m_Viewport.Get();
    }
    // The viewport with its call records emptied.
    CVisionViewportDx8* Make(const SRenderProfile& profile, u32 width = 640, u32 height = 480,
                             CVisionViewportDx8* viewport = nullptr)
    {
        MakeViewport(profile, width, height, viewport);
        if (Device())
            Device()->ClearRecords();
        return m_Viewport.Get();
    }
    CRecordingSystem* System() const { return GetRenderStartupSystem(); }
    CRecordingDevice* Device() const { return static_cast<CRecordingDevice*>(m_Viewport->GetDevice()); }
    size_t Count(const char* call) const { return Device()->GetLog().Count(call); }
    std::string LogText() const { return m_Output.str(); }
    size_t Occurrences(const std::string& text) const
    {
        const std::string log = LogText();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    std::ostream* m_OldOutput = nullptr;
    std::ostringstream m_Output;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
};
