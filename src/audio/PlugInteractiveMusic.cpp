#include "audio/PlugInteractiveMusic.h"

MW_REGISTER_CLASS(CPlugInteractiveMusic, CPlugMusicType)
