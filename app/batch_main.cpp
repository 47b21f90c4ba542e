// zavoruvor-batch: the window's conversion, several files at once, from a terminal.
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "app/batch_run.h"
#include "app/imaging_session.h"

int main(int argc, char** argv)
{
    // A closed standard output (a reader that stopped early) must not end the
    // run between files: the run finishes and says the list was lost.
    ::signal(SIGPIPE, SIG_IGN);
    TImagingSession imaging;
    return RunBatchCommand({argv + 1, argv + argc}, std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
