#include "audio/PlugAudioFxGargle.h"

MW_REGISTER_CLASS(CPlugAudioFxGargle, CPlugAudioFx)
