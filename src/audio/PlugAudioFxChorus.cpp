#include "audio/PlugAudioFxChorus.h"

MW_REGISTER_CLASS(CPlugAudioFxChorus, CPlugAudioFx)
