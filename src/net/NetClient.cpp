#include "net/NetClient.h"

MW_REGISTER_ABSTRACT(CNetClient, CMwNod)
