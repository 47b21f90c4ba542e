// zavoruvor-batch: the window's conversion, file by file, from a terminal.
#include <iostream>

#include "app/batch_run.h"
#include "app/imaging_session.h"

int main(int argc, char** argv)
{
    TImagingSession imaging;
    return RunBatchCommand({argv + 1, argv + argc}, std::cout, std::cerr);
}
