// Times writing a 4000 x 3000 photo-like picture as PNG, as JPEG and as GIF.
//
//   write_benchmark SOURCE.ppm        writes the picture as a binary PPM
//   write_benchmark FOLDER [RUNS]     writes FOLDER/out.png, FOLDER/out.jpg and
//                                     FOLDER/out.gif RUNS times each and prints
//                                     the best seconds as "png SECONDS BYTES"
//                                     lines
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "formats/gif/gif_image.h"
#include "formats/jpeg/jpeg_image.h"
#include "formats/png/png_object.h"

namespace {

constexpr int PictureWidth = 4000;
constexpr int PictureHeight = 3000;

// Smooth waves of colour under a little noise, the same on every run.
std::unique_ptr<TBitmap> PhotoLikePicture()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(PictureWidth, PictureHeight);
    // The fixed seed makes the grain repeat exactly, so timings and file sizes from separate runs
    // compare the same pixels.
    uint32_t noise = 12345;
    for (int y = 0; y < PictureHeight; ++y) {
        uint8_t* pixel = bitmap->ScanLine(y);
        for (int x = 0; x < PictureWidth; ++x) {
            const double red = 128 + 90 * std::sin(x / 310.0 + y / 470.0);
            const double green = 120 + 80 * std::cos(x / 530.0 - y / 260.0);
            const double blue = 110 + 70 * std::sin((x + y) / 700.0) * std::cos(y / 390.0);
            // Blue goes first because a pf24bit pixel is stored blue, green, red; WritePPM relies
            // on the same order.
            for (double channel : {blue, green, red}) {
                // The unsigned product wraps modulo 2^32, which is well defined and keeps the
                // sequence the same on each platform.
                noise = noise * 1664525u + 1013904223u;
                // The shift keeps the top four bits, 0 to 15: a noise of 0xA0000000 gives 10 - 8 =
                // 2.
                const int grain = static_cast<int>(noise >> 28) - 8;  // -8..7
                *pixel++ = static_cast<uint8_t>(std::clamp(static_cast<int>(channel) + grain, 0, 255));
            }
        }
    }
    return bitmap;
}

void WritePPM(const TBitmap& bitmap, const std::string& path)
{
    TFileStream file(path, TFileStream::fmCreate);
    const std::string header =
        "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
    file.WriteBuffer(header.data(), header.size());
    // PPM rows carry no padding, so the buffer holds exactly three bytes a pixel, 12000 for a
    // width of 4000, whatever the bitmap's own row stride.
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width()) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* pixel = bitmap.ScanLine(y);
        for (size_t i = 0; i < row.size(); i += 3, pixel += 3) {
            row[i] = pixel[2];
            row[i + 1] = pixel[1];
            row[i + 2] = pixel[0];
        }
        file.WriteBuffer(row.data(), row.size());
    }
}

// The best of Runs writes, from taking the bitmap to the closed file.
template <class TWriter>
double BestSeconds(const TBitmap& bitmap, const std::string& path, int runs)
{
    // Starting at infinity lets the first run replace it; with runs below 1 it would be returned
    // as is, which main rules out.
    double best = INFINITY;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // A fresh writer for each run keeps state from an earlier run out of the timing, and its
        // construction is counted.
        TWriter writer;
        writer.Assign(bitmap);
        writer.SaveToFile(path);
        // The clock is read before the writer goes out of scope, so destroying it is not counted.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Report(const char* format, double seconds, const std::string& path)
{
    std::printf("%s %.3f %ju\n", format, seconds, static_cast<uintmax_t>(std::filesystem::file_size(path)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SOURCE.ppm | FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    try {
        const auto picture = PhotoLikePicture();
        const std::string target = argv[1];
        if (target.ends_with(".ppm")) {
            WritePPM(*picture, target);
            return 0;
        }
        // atoi yields 0 for text that is no number, so "abc" and "-2" both become one run; without
        // the argument it is three.
        const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
        const std::string png = target + "/out.png";
        const std::string jpeg = target + "/out.jpg";
        const std::string gif = target + "/out.gif";
        // BestSeconds is an argument, so it has finished writing before Report asks for the file's
        // size.
        Report("png", BestSeconds<TPNGObject>(*picture, png, runs), png);
        Report("jpg", BestSeconds<TJPEGImage>(*picture, jpeg, runs), jpeg);
        Report("gif", BestSeconds<TGIFImage>(*picture, gif, runs), gif);
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
