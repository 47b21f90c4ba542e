// How far the JPEG codec's scaled decoding moves a reduced picture from the
// one reduced from the full decoding: for each JPEG file and each output
// height, the scale JPEGScaleDenominator picks, the PSNR between both paths
// (over all channels) and the time of each.
//   jpeg_scaling_quality HEIGHT[,HEIGHT...] FILE.jpg...
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "resample/lanczos_reducer.h"
#include "formats/jpeg/jpeg_decompression.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path)
{
    TFileStream file(path, TFileStream::fmOpenRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

double PSNR(const TBitmap& a, const TBitmap& b)
{
    double squares = 0;
    const size_t rowBytes = static_cast<size_t>(a.Width()) * 3;
    for (int y = 0; y < a.Height(); ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            const double d = double(a.ScanLine(y)[i]) - b.ScanLine(y)[i];
            squares += d * d;
        }
    const double mean = squares / (rowBytes * a.Height());
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

// Decodes (scaled or not) and reduces to Size; returns the seconds taken.
double Reduce(const std::vector<uint8_t>& bytes, TImageSize size, bool scaled, TBitmap& result)
{
    const auto start = std::chrono::steady_clock::now();
    TBitmap decoded;
    const TReducedSizeFor reducedSizeFor = [size](TImageSize) { return size; };
    DecompressJPEG(bytes.data(), bytes.size(), decoded, scaled ? reducedSizeFor : TReducedSizeFor{});
    result.SetPixelFormat(pf24bit);
    result.SetSize(size.Width, size.Height);
    ReduceWithLanczos3(decoded, result);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HEIGHT[,HEIGHT...] FILE.jpg...\n", argv[0]);
        return 2;
    }
    std::vector<int> heights;
    std::stringstream list(argv[1]);
    for (std::string item; std::getline(list, item, ',');)
        heights.push_back(std::stoi(item));
    std::printf("%-24s %6s %5s %8s %8s %8s\n", "file", "rows", "scale", "PSNR dB", "full s", "scaled s");
    for (int i = 2; i < argc; ++i) {
        const std::vector<uint8_t> bytes = FileBytes(argv[i]);
        TBitmap probe;
        DecompressJPEG(bytes.data(), bytes.size(), probe);
        for (const int height : heights) {
            const TImageSize size{std::max(1, int(std::lround(double(probe.Width()) * height / probe.Height()))),
                                  height};
            TBitmap full, scaled;
            const double fullSeconds = Reduce(bytes, size, false, full);
            const double scaledSeconds = Reduce(bytes, size, true, scaled);
            const int scale = JPEGScaleDenominator({probe.Width(), probe.Height()}, size);
            std::printf("%-24s %6d %4d %8.2f %8.3f %8.3f\n", argv[i], height, scale, PSNR(full, scaled),
                        fullSeconds, scaledSeconds);
        }
    }
}
