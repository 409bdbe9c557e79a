#include "audio/PlugAudioFxReverb.h"

MW_REGISTER_CLASS(CPlugAudioFxReverb, CPlugAudioFx)
