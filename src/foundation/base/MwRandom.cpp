/*
 * Holds the process-wide generator, made on first call with state 1.
 */
#include "foundation/base/MwRandom.h"

CMwRandom& GetMwRandom()
{
    static CMwRandom s_Random;
    return s_Random;
}
