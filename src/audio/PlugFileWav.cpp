#include "audio/PlugFileWav.h"

MW_REGISTER_CLASS(CPlugFileWav, CPlugFileSnd)
