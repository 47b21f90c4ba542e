// Times decoding a picture file the way the conversion job does (content
// first, then extension), in this process, so that no program start or
// output file is counted. Prints the best of RUNS runs in seconds.
//   picture_load_benchmark FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/imaging_session.h"
#include "app/picture_loading.h"
#include "platform/picture.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: picture_load_benchmark FILE [RUNS]\n");
        return 2;
    }
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    const TImagingSession session;
    using TClock = std::chrono::steady_clock;
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = TClock::now();
        const auto picture = LoadPicture(file);
        best = std::min(best, std::chrono::duration<double>(TClock::now() - start).count());
    }
    std::printf("%.4f\n", best);
    return 0;
}
