// zavoruvor-batch: the window's conversion, several files at once, from a terminal.
#include <unistd.h>

#include <iostream>

#include "app/batch_run.h"
#include "app/imaging_session.h"

int main(int argc, char** argv)
{
    TImagingSession imaging;
    return RunBatchCommand({argv + 1, argv + argc}, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
