// The recording viewport of the viewport, camera and picker tests, which
// also records the camera list hooks and counts the drawers it made that
// were deleted.
#pragma once

#include "hms/HmsCamera.h"
#include "hms/RecordingViewport.h"

#include <vector>

class CHmsTestViewport : public CHmsRecordingViewport
{
public:
    CHmsTestViewport(u32 width = 640, u32 height = 480) { SetDeviceSize(width, height); }

    CHmsCameraDrawer* CreateCameraDrawer(CHmsCamera* camera) override
    {
        ++m_DrawersMade;
        return new CCountedDrawer(this, camera, &m_DrawersDeleted);
    }
    void OnCameraAdded(CHmsCamera* camera) override { m_CameraHooks.push_back({camera, true}); }
    void OnCameraRemoved(CHmsCamera* camera, bool) override { m_CameraHooks.push_back({camera, false}); }

    // The values of the n-th call of an operation; empty when there is none.
    std::vector<f32> ValuesOf(const std::string& op, u32 n = 0) const
    {
        const SHmsRecordedCall* call = Find(op, n);
        return call ? call->m_Values : std::vector<f32>{};
    }

    struct SCameraHook
    {
        CHmsCamera* m_Camera;
        bool m_Added;
    };
    std::vector<SCameraHook> m_CameraHooks;
    u32 m_DrawersMade = 0;
    u32 m_DrawersDeleted = 0;

private:
    class CCountedDrawer : public CHmsRecordingCameraDrawer
    {
    public:
        CCountedDrawer(CHmsRecordingViewport* viewport, CHmsCamera* camera, u32* deleted)
            : CHmsRecordingCameraDrawer(viewport, camera, std::make_shared<HmsCallLog>()), m_Deleted(deleted)
        {
        }
        ~CCountedDrawer() override { ++*m_Deleted; }

    private:
        u32* m_Deleted;
    };
};
