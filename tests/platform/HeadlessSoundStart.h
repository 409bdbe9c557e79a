// Starts of a game in a test, whatever the environment the test program was
// run in (ctest runs it headless, SALVORIN_HEADLESS=1; by hand it may have a
// display): the game's audio port plays into memory on a headless device,
// so no test opens the machine's sound card, nor fails where there is none.
#pragma once

#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"

#include <cstdlib>

// While it lives, the sound start-up hands out its headless device.
class CHeadlessSoundStart
{
public:
    CHeadlessSoundStart() : m_Device(CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless))
    {
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
    }
    ~CHeadlessSoundStart() { SetSoundStartupDevice(nullptr); }
    CHeadlessSoundStart(const CHeadlessSoundStart&) = delete;
    CHeadlessSoundStart& operator=(const CHeadlessSoundStart&) = delete;

    CSoundDeviceHeadless* GetDevice() const { return m_Device.Get(); }

private:
    CSoundRef<CSoundDeviceHeadless> m_Device;
};

// The start of a game in a window of a test that draws on OpenGL: while it
// lives the environment is not headless, so the render start-up takes
// OpenGL and the window layer SDL, but the sound is headless all the same.
// It leaves the environment headless, as test programs run.
class CWindowedGameStart
{
public:
    CWindowedGameStart() { setenv("SALVORIN_HEADLESS", "0", 1); }
    ~CWindowedGameStart() { setenv("SALVORIN_HEADLESS", "1", 1); }
    CWindowedGameStart(const CWindowedGameStart&) = delete;
    CWindowedGameStart& operator=(const CWindowedGameStart&) = delete;

private:
    CHeadlessSoundStart m_Sound;
};
