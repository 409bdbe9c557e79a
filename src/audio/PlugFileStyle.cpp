#include "audio/PlugFileStyle.h"

MW_REGISTER_CLASS(CPlugFileStyle, CPlugFileMusic)
