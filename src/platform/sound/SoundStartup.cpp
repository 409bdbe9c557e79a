/*
 * Chooses the sound device: a device set by SetSoundStartupDevice first, else an OpenAL Soft
 * device when the environment has a display, else a new headless device. The headless device is
 * recorded so a test can reach it until it is destroyed.
 */
#include "platform/sound/SoundStartup.h"

#include "platform/Window.h"
#include "platform/sound/SoundDeviceOpenAl.h"

namespace
{
CSoundRef<ISoundDevice>& StartupDevice()
{
    // A function-local static, so it is built on first use.
    static CSoundRef<ISoundDevice> device;
    return device;
}

// Holds only the latest headless device made; an earlier one that is still alive is no longer
// reachable through it.
CSoundDeviceHeadless* s_LastStartupDevice = nullptr;

// Tells the start-up entry when its last device goes.
class CStartupSoundDevice : public CSoundDeviceHeadless
{
public:
    ~CStartupSoundDevice() override;
};

CStartupSoundDevice::~CStartupSoundDevice()
{
    if (s_LastStartupDevice == this)
        s_LastStartupDevice = nullptr;
}
} // namespace

CSoundRef<ISoundDevice> SoundCreateDevice()
{
    // While a device is set, every call answers that same object.
    if (StartupDevice())
        return StartupDevice();
    if (!PlatformEnvironmentIsHeadless())
        return SoundCreateOpenAlDevice();
    CStartupSoundDevice* device = new CStartupSoundDevice();
    s_LastStartupDevice = device;
    return CSoundRef<ISoundDevice>::Adopt(device);
}

void SetSoundStartupDevice(CSoundRef<ISoundDevice> device)
{
    StartupDevice() = std::move(device);
}

CSoundDeviceHeadless* GetSoundStartupDevice()
{
    return s_LastStartupDevice;
}
