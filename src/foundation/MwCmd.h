// CMwCmd: base of the commands that the frame scheduler runs. Registered bare
// for now (its factory makes a command that does nothing); the command
// buffers complete it.
#pragma once

#include "foundation/MwNod.h"

class CMwCmd : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmd)
public:
    CMwCmd() = default;
};
