// The start-up entry of the sound layer: makes the device the game opens.
// That is the OpenAL Soft device (SoundDeviceOpenAl.h), unless the
// environment is headless (PlatformEnvironmentIsHeadless: no display, or
// SALVORIN_HEADLESS set, as every test program has it), where it is the
// headless device (the game runs silent, its sounds recorded and mixed in
// memory); a test may set a device of its own. A device that will not open
// answers its Open with a failure, and the port goes on without sound.
#pragma once

#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundDeviceHeadless.h"

// The device set by SetSoundStartupDevice when there is one, else a new
// OpenAL Soft device, or a new headless device when the environment is
// headless. Never null.
CSoundRef<ISoundDevice> SoundCreateDevice();

// Makes SoundCreateDevice answer device (the same object each time) from
// now on; null: back to a new device of the environment's kind each time.
void SetSoundStartupDevice(CSoundRef<ISoundDevice> device);

// The last headless device SoundCreateDevice made while it lives (null
// otherwise): lets a test reach the device behind the game's audio port.
CSoundDeviceHeadless* GetSoundStartupDevice();
