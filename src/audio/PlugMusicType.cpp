#include "audio/PlugMusicType.h"

MW_REGISTER_ABSTRACT(CPlugMusicType, CPlugAudio)
