// CFuncManagerCharacterAdv: a character's animation set whose class asks for
// the advanced motion manager (the standard movement set of the group
// "Move"); it adds nothing to its parent.
#pragma once

#include "anim/FuncManagerCharacter.h"

class CFuncManagerCharacterAdv : public CFuncManagerCharacter
{
    MW_DECLARE_CLASS(CFuncManagerCharacterAdv, 0x0502D000)
public:
    CFuncManagerCharacterAdv() = default;
};
