// salvorin2-data: makes the game's data files.
//
//     salvorin2-data <output root> <data tables folder> <font folder>
//
// Writes "GameData" and "Resource" below the output root; exits 1 when a
// file could not be saved (each one named on stderr).
#include "DataBuilder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: salvorin2-data <output root> <data tables folder> <font folder>\n");
        return 2;
    }
    SDataBuildOptions options;
    options.m_OutputRoot = argv[1];
    options.m_TableFolder = argv[2];
    options.m_FontFolder = argv[3];
    return RunDataBuilder(options);
}
