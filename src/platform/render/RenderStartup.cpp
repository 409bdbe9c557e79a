/*
 * Picks and builds the Direct3D object the renderer starts from. That is the OpenGL backend when
 * the process is not headless and the backend can be made, otherwise a recording system built from
 * a profile that tests may replace first. It remembers the last recording system made, until that
 * system is destroyed.
 */
#include "platform/render/RenderStartup.h"

#include "platform/Window.h"
#include "platform/render/RenderReport.h"
#include "platform/render/RenderTypes.h"

namespace
{
SRenderProfile& StartupProfile()
{
    // Built on first use. SetRenderStartupProfile overwrites it, so only systems made afterwards
    // see the new profile.
    static SRenderProfile profile = RenderProfilePc2();
    return profile;
}

// Tells the start-up entry when its last object goes.
class CStartupSystem : public CRecordingSystem
{
public:
    using CRecordingSystem::CRecordingSystem;
    ~CStartupSystem() override;
};

CRecordingSystem* s_LastStartupSystem = nullptr;

CStartupSystem::~CStartupSystem()
{
    // Clears the pointer only when no newer start-up system has replaced it.
    if (s_LastStartupSystem == this)
        s_LastStartupSystem = nullptr;
}
} // namespace

CRenderRef<CRenderSystem> RenderCreateSystem(uint32_t sdkVersion)
{
    if (sdkVersion != RenderSdkVersion)
        return nullptr;
    if (!PlatformEnvironmentIsHeadless())
    {
        std::string why;
        // The OpenGL path leaves s_LastStartupSystem as it was.
        if (CRenderRef<CRecordingSystem> gl = RenderCreateGlSystem(why))
            return gl;
        RenderReport("OpenGL backend not available (%s); drawing nothing.", why.c_str());
    }
    CStartupSystem* system = new CStartupSystem(StartupProfile());
    s_LastStartupSystem = system;
    return CRenderRef<CRenderSystem>::Adopt(system);
}

CRenderRef<CRecordingSystem> RenderCreateRecordingSystem(const SRenderProfile& profile)
{
    return CRenderRef<CRecordingSystem>::Adopt(new CRecordingSystem(profile));
}

void SetRenderStartupProfile(const SRenderProfile& profile)
{
    StartupProfile() = profile;
}

CRecordingSystem* GetRenderStartupSystem()
{
    return s_LastStartupSystem;
}
