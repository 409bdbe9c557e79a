#include "audio/PlugAudio.h"

MW_REGISTER_ABSTRACT(CPlugAudio, CPlug)
