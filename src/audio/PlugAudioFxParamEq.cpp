#include "audio/PlugAudioFxParamEq.h"

MW_REGISTER_CLASS(CPlugAudioFxParamEq, CPlugAudioFx)
