#pragma once
// zavoruvor-batch --dry-run: what the run would do, decoding and writing
// nothing.
#include <iosfwd>

struct TBatchCommand;

// Prints one line per file in list order, "SOURCE -> OUTPUT", followed by
// " (W x H)" or " (size known after decoding)" when a reduction is set and
// by " [original deleted]" when the original would go. What a real run would
// fail at without decoding (a file missing or deleted by an earlier one, a
// file no reader takes, no free name) goes to Err as a failure, and stops the
// plan unless KeepGoing. Returns the exit status a real run would have, as
// far as that is known.
int PrintDryRun(const TBatchCommand& command, std::ostream& out, std::ostream& err);
