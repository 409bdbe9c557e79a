/*
 * Registers the advanced character manager under CFuncManagerCharacter, adding nothing.
 */
#include "anim/FuncManagerCharacterAdv.h"

MW_REGISTER_CLASS(CFuncManagerCharacterAdv, CFuncManagerCharacter)
