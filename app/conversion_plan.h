#pragma once
// What a run would do, without doing it: for a dry run, which decodes and
// writes nothing.
#include <optional>
#include <string>

#include "app/conversion_options.h"
#include "platform/geometry.h"

class TRunOutputNames;

struct TConversionPlan {
    std::string OutputPath;
    // With a reduction set: the size written at, when the header tells it.
    std::optional<TImageSize> TargetSize;
    // Unless decoding finds the file damaged, which keeps the original.
    bool SourceDeleted = false;
    // The output is there already and the file is left alone.
    bool UpToDate = false;
};

// Plans one file after the earlier ones of the run, which RunNames has
// planned: the output gets the name a real run gives it when every earlier
// file converts, and RunNames learns the output and the deletion. Raises what
// the real run would raise for this file where that is known without
// decoding: a source that cannot be opened or that an earlier file deletes,
// a file no reader takes, no free output name.
TConversionPlan PlanConversion(const std::string& sourcePath, const TConversionOptions& options,
                               TRunOutputNames& runNames);
