/*
 * Registers the procedure type. Its GetSubNod stores null and returns 0.
 */
#include "foundation/MwParamProc.h"

MW_REGISTER_CLASS(CMwParamProc, 0x01024000, CMwParam)

u32 CMwParamProc::GetSubNod(CMwNod*, CMwMemberPath*, CMwNod** out)
{
    *out = nullptr;
    return 0;
}
