/*
 * Registers the test server and client classes as abstract, each under its base.
 */
#include "NetSessionTestUtil.h"

MW_REGISTER_ABSTRACT(CTestNetServer, CNetServer)
MW_REGISTER_ABSTRACT(CTestNetClient, CNetClient)
