#include "foundation/param/MwParamRealRange.h"

MW_REGISTER_CLASS(CMwParamRealRange, CMwParamReal)
