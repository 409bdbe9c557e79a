// CFuncKeysPath: the keyed path function along which a path sprite shader
// places its sprites. Least form: an empty node to hold.
#pragma once

#include "anim/Func.h"

class CFuncKeysPath : public CFunc
{
    MW_DECLARE_CLASS(CFuncKeysPath, 0x0500A000)
public:
    CFuncKeysPath();
    ~CFuncKeysPath() override;
};
