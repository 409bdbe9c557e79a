#include "audio/PlugAudioFxDistortion.h"

MW_REGISTER_CLASS(CPlugAudioFxDistortion, CPlugAudioFx)
