/*
 * Removes a converted original through the trash or by unlinking it, and reports the outcome as a
 * fate with a reason. RemoveOriginal first compares the file's present identity with the one taken
 * at reading, and only a match reaches Delete or MoveToTrash. A refusal by the system comes back
 * as a kept fate, which the text functions at the end word for the user.
 */
#include "app/original_removal.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/safe_save.h"
#include "platform/file_names.h"
#include "app/user_message.h"
#include "platform/streams.h"

namespace {

constexpr const char* SChangedSinceRead = "another program changed or replaced it after it was read";

TOriginalRemoval Kept(TOriginalFate fate, std::string reason)
{
    return {fate, std::move(reason)};
}

// The caller names the fate for success, since a requested deletion and the fallback from the
// trash both end here.
TOriginalRemoval Delete(const std::string& path, TOriginalFate fate)
{
    if (::unlink(path.c_str()) != 0)
        return Kept(TOriginalFate::KeptUndeletable, SystemReason(errno));
    return {fate, {}};
}

// The freedesktop.org trash, with the information file managers restore
// from; a file system without one is told apart from a refusal.
TOriginalRemoval MoveToTrash(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed)
        return {TOriginalFate::MovedToTrash, {}};
    const bool noTrash = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    // The message belongs to the error, so it is copied before the error is freed.
    std::string reason = error->message;
    g_error_free(error);
    if (noTrash)
        return Delete(path, TOriginalFate::DeletedNoTrash);
    return Kept(TOriginalFate::KeptUndeletable, reason);
}

}  // namespace

std::optional<TFileIdentity> FileIdentityOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005, so two writes
    // within one second can still differ.
    return TFileIdentity{info.st_dev, info.st_ino, info.st_size,
                         static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

bool TOriginalRemoval::Removed() const
{
    return Fate == TOriginalFate::MovedToTrash || Fate == TOriginalFate::Deleted ||
           Fate == TOriginalFate::DeletedNoTrash;
}

bool TOriginalRemoval::KeptAgainstRequest() const
{
    return Fate == TOriginalFate::KeptChanged || Fate == TOriginalFate::KeptUndeletable;
}

TOriginalRemoval RemoveOriginal(const std::string& path, const std::optional<TFileIdentity>& read, bool permanently)
{
    // A missing identity counts as a change, and so does a file that is gone by now: nothing is
    // removed without a match.
    if (!read || FileIdentityOf(path) != read)
        return Kept(TOriginalFate::KeptChanged, SChangedSinceRead);
    TOriginalRemoval removal = permanently ? Delete(path, TOriginalFate::Deleted) : MoveToTrash(path);
    if (removal.Removed())
        // Reported only once durable; a folder that cannot be synced leaves
        // the removal to the file system.
        SyncFolder(ExtractFilePath(path));
    return removal;
}

std::string RemovedOriginalText(TOriginalFate fate)
{
    switch (fate) {
    case TOriginalFate::MovedToTrash:
        return "original moved to the trash";
    case TOriginalFate::Deleted:
        return "original deleted";
    case TOriginalFate::DeletedNoTrash:
        return "original deleted (no trash on this file system)";
    // The kept fates give an empty text; KeptOriginalMessage words the two that went against the
    // request.
    default:
        return {};
    }
}

std::string KeptOriginalMessage(const TOriginalRemoval& original)
{
    if (original.Fate == TOriginalFate::KeptChanged)
        return AsSentence("converted, but the original is kept: " + original.Reason);
    return "converted, but the original could not be deleted: " + AsSentence(original.Reason);
}
