/*
 * Registers the action type under CMwParam; every operation is inherited, none defined here.
 */
#include "foundation/param/MwParamAction.h"

MW_REGISTER_CLASS(CMwParamAction, CMwParam)
