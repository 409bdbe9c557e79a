// Program entry: the command line joined into one text, then the process of
// the shell.
#include "platform/CommandLine.h"
#include "shell/WinMain.h"

#include <string>

int main(int argc, char** argv)
{
    const std::string line = PlatformJoinCommandLine(argc, argv);
    return SalvorinWinMain(nullptr, line.c_str(), 1);
}
