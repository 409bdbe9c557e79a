#include "plug/generator/PlugBuildingKit.h"

MW_REGISTER_CLASS(CPlugBuildingKit, CPlug)
