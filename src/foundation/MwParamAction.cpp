/*
 * Registers the action parameter type under class id 0x01009000, derived from CMwParam.
 */
#include "foundation/MwParamAction.h"

MW_REGISTER_CLASS(CMwParamAction, 0x01009000, CMwParam)
