// Times reading a GIF file the way the conversion does: load it, then draw
// its first frame onto a white 24-bit bitmap of its size. Prints the best of
// RUNS runs in seconds: "load SECONDS" and "load+draw SECONDS".
//   gif_read_benchmark FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/bitmap.h"
#include "formats/gif/gif_image.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since)
{
    return std::chrono::duration<double>(TClock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gif_read_benchmark FILE [RUNS]\n");
        return 2;
    }
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    double bestLoad = 1e30;
    double bestWhole = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = TClock::now();
        TGIFImage gif;
        gif.LoadFromFile(file);
        bestLoad = std::min(bestLoad, Seconds(start));
        TBitmap bitmap;
        bitmap.Assign(gif);
        bestWhole = std::min(bestWhole, Seconds(start));
    }
    std::printf("load %.3f\nload+draw %.3f\n", bestLoad, bestWhole);
    return 0;
}
