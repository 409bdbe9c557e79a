#include "audio/PlugFileMusic.h"

MW_REGISTER_ABSTRACT(CPlugFileMusic, CPlugFile)
