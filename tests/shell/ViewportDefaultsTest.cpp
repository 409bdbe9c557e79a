// The viewport-defaults hook of the application on a real Direct3D viewport:
// its member writes reach the viewport's own handlers.
#include "shell/Application.h"

#include "foundation/nod/MwClassInfo.h"

#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

namespace
{
TEST(ViewportDefaults, FilteringAndWBufferAreWrittenThroughTheMembers)
{
    // Member names resolve through the class records' parents, which the
    // start-up links; this test runs without the start-up.
    CMwClassInfo::InitAll();
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    viewport->m_DeviceInfo.m_UseWBuffer = true;
    CVisionViewportDx8::SDisplayMode mode = {};
    mode.m_Words[0] = 1024;
    mode.m_Words[1] = 768;
    viewport->m_DisplayModes = {CVisionViewportDx8::SDisplayMode{}, mode};

    u32 result = 7;
    ApplyViewportDefaults(viewport.Get(), &result);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(viewport->m_FullScreenModeIndex, 1u);
    EXPECT_EQ(CVisionViewportDx8::s_MaxFiltering, 2u); // MaxFiltering 1, kept plus one
    EXPECT_FALSE(viewport->m_DeviceInfo.m_UseWBuffer);
    CVisionViewportDx8::s_MaxFiltering = 0;
}
} // namespace
