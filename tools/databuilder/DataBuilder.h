// The data builder's run: brings the engines up in the output root, makes
// every product of the list and saves it through the system layer. Only the
// files of the list are written; nothing is deleted.
#pragma once

#include <string>

struct SDataBuildOptions
{
    // The folder that receives "GameData" and "Resource" (made when missing).
    std::string m_OutputRoot;
    // The hand-written tables (the repository's data/ folder).
    std::string m_TableFolder;
    // The folder of the DejaVu TrueType files.
    std::string m_FontFolder;
};

// 0 when every file is saved; otherwise 1, each file that failed named on
// stderr.
int RunDataBuilder(const SDataBuildOptions& options);
