#include "net/NetServer.h"

MW_REGISTER_ABSTRACT(CNetServer, CMwNod)
