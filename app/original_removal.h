#pragma once
// Removing an original once its output is safely in place: to the user's
// trash where its file system has one, so that the deletion can be undone,
// and only while it is still the file that was read.
#include <optional>
#include <string>

// What tells a file apart from one put in its place, or changed, after it
// was read.
struct TFileIdentity {
    unsigned long long Device = 0;
    unsigned long long Inode = 0;
    long long Size = 0;
    long long ModifiedNanoseconds = 0;

    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file Path names (links followed); none when it cannot
// be read.
std::optional<TFileIdentity> FileIdentityOf(const std::string& path);

enum class TOriginalFate {
    Kept,            // not to be removed
    MovedToTrash,    // restorable from the trash
    Deleted,         // deleted for good, as asked
    DeletedNoTrash,  // deleted for good: its file system has no trash
    KeptChanged,     // another program replaced or changed it after it was read
    KeptUndeletable, // the system refused to remove it
};

struct TOriginalRemoval {
    TOriginalFate Fate = TOriginalFate::Kept;
    std::string Reason;  // why it was kept, for the last two fates

    bool Removed() const;
    // Removal was asked for and did not happen.
    bool KeptAgainstRequest() const;
};

// Moves Path to the trash (or deletes it when Permanently) if it is still the
// file Read describes, then makes the removal durable.
TOriginalRemoval RemoveOriginal(const std::string& path, const std::optional<TFileIdentity>& read, bool permanently);

// What became of a removed original, as the user reads it: "original moved
// to the trash" and the like; empty for an original that was to stay.
std::string RemovedOriginalText(TOriginalFate fate);

// What the user reads about an original kept against the request:
// "converted, but the original could not be deleted: ..." and the like.
std::string KeptOriginalMessage(const TOriginalRemoval& original);
