/*
 * Registers CMwCmd under class id 0x01005000 with CMwNod as parent.
 */
#include "foundation/MwCmd.h"

MW_REGISTER_CLASS(CMwCmd, 0x01005000, CMwNod)
