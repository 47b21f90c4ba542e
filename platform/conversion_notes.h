#pragma once
// Notes: what a conversion could not carry over into its target (frames,
// layers, transparency, depth, colour profile, metadata). Unlike warnings
// they say nothing is wrong with the file, so they never keep an original;
// they are only reported.
#include <cstdint>
#include <string>
#include <vector>

// The notes readers make.
inline constexpr const char* SLayersFlattened = "layers flattened";
inline constexpr const char* SSamplesReducedTo8 = "16-bit samples reduced to 8";
inline constexpr const char* SProfileConverted = "colour profile converted to sRGB";
inline constexpr const char* SFirstFrameOnly = "only the first of %s frames";
inline constexpr const char* STransparencyOverWhite = "transparency laid over white";

// Adds Text to the innermost note log open on this thread; without one the
// note goes nowhere. The same text noted twice for one file is kept once.
void NoteConversion(const std::string& text);

// Collects the notes made on its thread while it lives. Logs nest: the
// innermost one takes the notes.
// For readers that lay pixels over white as they store them: Lowest is the
// lowest coverage of the pixels just laid.
inline void NoteCoverage(uint8_t lowest)
{
    if (lowest < 255)
        NoteConversion(STransparencyOverWhite);
}

class TNoteLog {
public:
    TNoteLog();
    ~TNoteLog();
    TNoteLog(const TNoteLog&) = delete;
    TNoteLog& operator=(const TNoteLog&) = delete;

    const std::vector<std::string>& Texts() const { return FTexts; }

private:
    friend void NoteConversion(const std::string& text);
    std::vector<std::string> FTexts;
    TNoteLog* FOuter;
};
