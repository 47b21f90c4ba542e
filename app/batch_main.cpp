// zavoruvor-batch: the window's conversion, file by file, from a terminal.
#include <iostream>

#include "app/batch_run.h"

int main(int argc, char** argv)
{
    return RunBatchCommand({argv + 1, argv + argc}, std::cout, std::cerr);
}
