#include "audio/PlugMusicScheme.h"

MW_REGISTER_CLASS(CPlugMusicScheme, CPlug)
