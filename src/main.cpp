// Program entry: for now the foundation is initialised and the program exits.
#include "foundation/NumericLocale.h"

#include <cstdio>

int main(int /*argc*/, char** /*argv*/)
{
    CNumericLocaleScope locale;
    std::fprintf(stderr, "Salvorin 2: foundation initialised.\n");
    return 0;
}
