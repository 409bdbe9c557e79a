#include "audio/PlugAudioFx.h"

MW_REGISTER_ABSTRACT(CPlugAudioFx, CPlug)
