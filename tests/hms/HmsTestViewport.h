// A concrete viewport for the viewport, camera and picker tests: the device
// operations do nothing; the camera list hooks, the gamma applications, the
// drawers made and the views handed to the device are recorded.
#pragma once

#include "hms/HmsCamera.h"
#include "hms/HmsCameraDrawer.h"
#include "hms/HmsViewport.h"
#include "hms/RecordingViewport.h"

#include <vector>

// A drawer that counts its deletion.
class CHmsTestDrawer : public CHmsCameraDrawer
{
public:
    explicit CHmsTestDrawer(u32* deleted) : m_Deleted(deleted) {}
    ~CHmsTestDrawer() override { ++*m_Deleted; }
    void RenderCamera() override {}
    void RenderSceneTo(CPlugBitmap*, f32, bool, bool, bool, u32, u32) override {}
    void RenderTreeTo(CPlugBitmap*, f32, CPlugTree*, bool, f32, bool, bool) override {}
    void DrawPass(CPlugBitmap*, CPlugShader*) override {}
    void DrawToScreen(CPlugShader*) override {}
    void Blur(CPlugBitmap*, CPlugBitmap*, u32, f32, f32) override {}

private:
    u32* m_Deleted;
};

class CHmsTestViewport : public CHmsRecordingViewport
{
public:
    struct SGamma
    {
        f32 m_Brightness;
        f32 m_Contrast;
        f32 m_Gamma;
    };

    CHmsTestViewport(u32 width = 640, u32 height = 480) { SetDeviceSize(width, height); }

    u32 RestoreLostDevice() override { return 0; }
    void UpdateView(CHmsView& view) override
    {
        m_ViewLocations.push_back(view.m_Location);
        CHmsRecordingViewport::UpdateView(view);
    }

    void SetGamma(f32 brightness, f32 contrast, f32 gamma) override
    {
        m_Gammas.push_back({brightness, contrast, gamma});
        CHmsRecordingViewport::SetGamma(brightness, contrast, gamma);
    }
    CHmsCameraDrawer* CreateCameraDrawer(CHmsCamera*) override
    {
        ++m_DrawersMade;
        return new CHmsTestDrawer(&m_DrawersDeleted);
    }
    void OnCameraAdded(CHmsCamera* camera) override { m_CameraHooks.push_back({camera, true}); }
    void OnCameraRemoved(CHmsCamera* camera, bool) override { m_CameraHooks.push_back({camera, false}); }

    struct SCameraHook
    {
        CHmsCamera* m_Camera;
        bool m_Added;
    };
    std::vector<SCameraHook> m_CameraHooks;
    std::vector<SGamma> m_Gammas;
    std::vector<GmIso4> m_ViewLocations;
    u32 m_DrawersMade = 0;
    u32 m_DrawersDeleted = 0;
};
