#include "audio/PlugAudioFxCompressor.h"

MW_REGISTER_CLASS(CPlugAudioFxCompressor, CPlugAudioFx)
