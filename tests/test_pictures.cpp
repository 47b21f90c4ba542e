#include "tests/test_pictures.h"

#include "platform/bitmap.h"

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

// Fixtures: source.ppm is written by hand. netpbm_* come from it through
// ppmtoppm, ppmtopgm, pgmtopbm -threshold -value 0.5, pnmtoplainpnm and
// pnmdepth 65535; im_* through ImageMagick's convert (-compress none for the
// plain kinds, -colorspace gray, -threshold 50%). Each .rgb beside a fixture
// is ImageMagick's own reading of it: convert FILE -depth 8 rgb:FILE.rgb.
std::vector<std::string> PortableMapFixtures()
{
    const std::string folder = std::string(ZV_TEST_DATA) + "/ppm/";
    std::vector<std::string> paths;
    for (const char* name : {"source.ppm", "netpbm_p1.pbm", "netpbm_p2.pgm", "netpbm_p3.ppm", "netpbm_p4.pbm",
                             "netpbm_p5.pgm", "netpbm_p6.ppm", "netpbm_p6_16bit.ppm", "im_p1.pbm", "im_p2.pgm",
                             "im_p3.ppm", "im_p4.pbm", "im_p5.pgm", "im_p6.ppm", "hand_p2_maxval15.pgm"})
        paths.push_back(folder + name);
    return paths;
}

std::string ExpectedRGBFileOf(const std::string& fixture)
{
    return fixture.substr(0, fixture.rfind('.')) + ".rgb";
}
