// Registration of the example node the script tests run on.
#include "ScriptExampleTestNod.h"

SCRIPT_EXAMPLE_TEST_NOD_REGISTRATION
