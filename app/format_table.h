#pragma once
// The one table of the picture formats the program reads. Each row is one
// picture class: its extensions and descriptions, how its files are known by
// their first bytes when the class has no content test of its own, and how
// their size is read from the header alone. The format registry, the picture
// container, content detection and the dry run all take their answers from
// it, so adding a format is adding a row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/graphic.h"

struct TFormatExtension {
    const char* Extension;
    const char* IndividualText = "";
    // Withdrawn by itself at shutdown while the class keeps its other ones.
    bool WithdrawnAlone = false;
};

// The size a file decodes to with the class, from its header alone; none when
// only decoding can tell.
using THeaderSizeReader = std::optional<TImageSize> (*)(const std::string& fileName, TGraphicClass decoderClass);

enum TRegisteredWith {
    rwFormatList,  // the registry, which passes each extension on to the picture container
    rwPictureOnly  // the picture container alone: found by extension after every content test
};

struct TFormatRow {
    TGraphicClass (*Class)();
    const char* CommonText;
    uint8_t KindBits;
    std::vector<TFormatExtension> Extensions;
    TRegisteredWith RegisteredWith = rwFormatList;
    bool WithdrawnAtShutdown = false;
    // First bytes that identify the class's files, for classes without a
    // content test of their own.
    std::vector<std::string_view> Signatures = {};
    THeaderSizeReader HeaderSize = nullptr;
};

// In registration order, which is the order of content detection.
const std::vector<TFormatRow>& FormatTable();
// The row of the class, or none.
const TFormatRow* FormatRowFor(TGraphicClass graphicClass);
// The class whose signature the file starts with, or none (also when the file
// cannot be opened).
TGraphicClass ClassBySignature(const std::string& fileName);

// Creates the process's format registry from the table and registers the
// remaining classes with the picture container; withdraws them at shutdown.
// Each runs once; a second call does nothing.
void InitializeFormatList();
void FinalizeFormatList();
