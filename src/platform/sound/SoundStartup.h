// The start-up entry of the sound layer: makes the device the game opens.
// For now that is always the headless device (the game runs silent, its
// sounds recorded and mixed in memory); a test may set a device of its own.
#pragma once

#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundDeviceHeadless.h"

// The device set by SetSoundStartupDevice when there is one, else a new
// headless device. Never null.
CSoundRef<ISoundDevice> SoundCreateDevice();

// Makes SoundCreateDevice answer device (the same object each time) from
// now on; null: back to a new headless device each time.
void SetSoundStartupDevice(CSoundRef<ISoundDevice> device);

// The last headless device SoundCreateDevice made while it lives (null
// otherwise): lets a test reach the device behind the game's audio port.
CSoundDeviceHeadless* GetSoundStartupDevice();
