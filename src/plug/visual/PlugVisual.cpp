#include "plug/visual/PlugVisual.h"

MW_REGISTER_ABSTRACT(CPlugVisual, CPlug)
