#include "audio/PlugMusic.h"

MW_REGISTER_CLASS(CPlugMusic, CPlugMusicType)
