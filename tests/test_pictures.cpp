#include "tests/test_pictures.h"

#include "platform/bitmap.h"
#include "tests/test_files.h"

std::vector<uint8_t> PixelsAsRGB(const TBitmap& bitmap)
{
    std::vector<uint8_t> rgb;
    std::vector<TBGRA> row(static_cast<size_t>(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        bitmap.ReadRowBGRA(y, row.data());
        for (const TBGRA& p : row)
            rgb.insert(rgb.end(), {p.R, p.G, p.B});
    }
    return rgb;
}

std::vector<uint8_t> BitmapFileAsRGB(const std::string& path)
{
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    return PixelsAsRGB(bitmap);
}

void WriteTestPicture(const std::string& path, int width, int height)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {uint8_t(40 + 50 * x), uint8_t(200 - 60 * y), uint8_t(90 + 20 * (x + y))});
    if (path.ends_with(".ppm")) {
        const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        std::vector<uint8_t> file(header.begin(), header.end());
        file.insert(file.end(), rgb.begin(), rgb.end());
        WriteWholeFile(path, file);
        return;
    }
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = &rgb[3 * static_cast<size_t>(y * width + x)];
            uint8_t* stored = bitmap.ScanLine(y) + 3 * x;
            stored[0] = pixel[2];
            stored[1] = pixel[1];
            stored[2] = pixel[0];
        }
    bitmap.SaveToFile(path);
}

// Fixtures: source.ppm and hand_* are written by hand (hand_p3_crlf.ppm has
// CR-LF line ends and comments right after numbers, which netpbm's ppmtoppm
// reads the same way). netpbm_* come from source.ppm through ppmtoppm,
// ppmtopgm, pgmtopbm -threshold -value 0.5, pnmtoplainpnm, pnmdepth 65535 and
// (for netpbm_p5_16bit.pgm) pamdepth 65535 of netpbm_p5.pgm; im_* through ImageMagick's convert (-compress none for the
// plain kinds, -colorspace gray, -threshold 50%). Each .rgb beside a fixture
// is ImageMagick's own reading of it: convert FILE -depth 8 rgb:FILE.rgb.
std::vector<std::string> PortableMapFixtures()
{
    const std::string folder = std::string(ZV_TEST_DATA) + "/ppm/";
    std::vector<std::string> paths;
    for (const char* name : {"source.ppm", "netpbm_p1.pbm", "netpbm_p2.pgm", "netpbm_p3.ppm", "netpbm_p4.pbm",
                             "netpbm_p5.pgm", "netpbm_p6.ppm", "netpbm_p6_16bit.ppm", "im_p1.pbm", "im_p2.pgm",
                             "im_p3.ppm", "im_p4.pbm", "im_p5.pgm", "im_p6.ppm", "hand_p2_maxval15.pgm",
                             "netpbm_p5_16bit.pgm", "hand_p3_crlf.ppm"})
        paths.push_back(folder + name);
    return paths;
}

std::string ExpectedRGBFileOf(const std::string& fixture)
{
    return fixture.substr(0, fixture.rfind('.')) + ".rgb";
}
