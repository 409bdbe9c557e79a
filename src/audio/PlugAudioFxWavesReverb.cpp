#include "audio/PlugAudioFxWavesReverb.h"

MW_REGISTER_CLASS(CPlugAudioFxWavesReverb, CPlugAudioFx)
