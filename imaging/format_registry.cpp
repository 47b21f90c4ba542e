/*
 * Keeps a table of extensions and a table of reader classes, and passes registrations on to
 * TPicture. Each extension entry points at its class entry, whose UseCount tells how many
 * extensions refer to it; a class leaves the table and TPicture when its last extension goes. The
 * entries are held by unique pointers, so these links stay valid while the vectors grow or shrink.
 * Content detection walks the class table in order.
 */
#include "imaging/format_registry.h"

#include <algorithm>
#include <cctype>

#include "imaging/reader_base.h"
#include "platform/picture.h"
#include "platform/streams.h"

std::unique_ptr<TFileFormatList> GlobalFormatList;

namespace {

bool SameExtension(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // lambda takes unsigned char since std::tolower is undefined for negative values other than
    // EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

TFileFormatList::~TFileFormatList()
{
    ClearAll();
}

int TFileFormatList::FindExtension(std::string_view ext) const
{
    if (ext.empty())
        return -1;
    for (size_t i = 0; i < FExtensions.size(); ++i)
        if (SameExtension(FExtensions[i]->ExtText, ext))
            return static_cast<int>(i);
    return -1;
}

int TFileFormatList::FindClassEntry(TGraphicClass readerClass) const
{
    for (size_t i = 0; i < FClasses.size(); ++i)
        if (FClasses[i]->ReaderClass == readerClass)
            return static_cast<int>(i);
    return -1;
}

void TFileFormatList::Bind(TExtensionEntry& entry, const std::string& commonText, TGraphicClass readerClass)
{
    int index = FindClassEntry(readerClass);
    if (index < 0) {
        // A new class starts at zero uses; the increment below counts the extension being bound.
        FClasses.push_back(std::make_unique<TClassEntry>(TClassEntry{readerClass, "", 0}));
        index = static_cast<int>(FClasses.size()) - 1;
    }
    TClassEntry& owner = *FClasses[static_cast<size_t>(index)];
    // An empty text keeps the description that an earlier registration gave the class.
    if (!commonText.empty())
        owner.CommonText = commonText;
    ++owner.UseCount;
    entry.Owner = &owner;
}

void TFileFormatList::RemoveClassEntry(const TClassEntry* entry)
{
    // Destroys the entry, so callers must read ReaderClass from it before this call.
    std::erase_if(FClasses, [entry](const std::unique_ptr<TClassEntry>& e) { return e.get() == entry; });
}

void TFileFormatList::RegisterExtension(const std::string& ext, const std::string& commonText,
                                        const std::string& individualText, uint8_t kindBits, bool replace,
                                        TGraphicClass readerClass)
{
    if (ext.empty())
        return;
    const int existing = FindExtension(ext);
    TExtensionEntry* entry = nullptr;
    if (existing < 0) {
        FExtensions.push_back(std::make_unique<TExtensionEntry>(TExtensionEntry{ext, individualText, kindBits, nullptr}));
        entry = FExtensions.back().get();
        Bind(*entry, commonText, readerClass);
    } else {
        // Raised before either table is touched, so a refused registration changes nothing.
        if (!replace)
            DOzeriduZoDezazov::RaiseLoadError(SRegisteredTwice, {ext});
        entry = FExtensions[static_cast<size_t>(existing)].get();
        // Saved first, because Bind overwrites Owner. If class A has only this extension and B
        // takes it over, B gains a use, A falls to zero and is removed.
        TClassEntry* oldOwner = entry->Owner;
        if (oldOwner->ReaderClass != readerClass) {
            Bind(*entry, commonText, readerClass);
            // A class left without extensions goes from the picture container
            // too, so no stale registration outlives it.
            if (--oldOwner->UseCount == 0) {
                TPicture::UnregisterGraphicClass(oldOwner->ReaderClass);
                RemoveClassEntry(oldOwner);
            }
        }
    }
    const std::string& description = !entry->IndividualText.empty() ? entry->IndividualText : entry->Owner->CommonText;
    TPicture::RegisterFileFormat(ext, description, readerClass);
}

void TFileFormatList::UnregisterExtension(const std::string& ext, TGraphicClass readerClass)
{
    if (!ext.empty()) {
        const int index = FindExtension(ext);
        if (index < 0)
            return;
        // The owner must be fetched before the erase, which destroys the extension entry that
        // points to it.
        TClassEntry* owner = FExtensions[static_cast<size_t>(index)]->Owner;
        FExtensions.erase(FExtensions.begin() + index);
        if (--owner->UseCount == 0) {
            TPicture::UnregisterGraphicClass(owner->ReaderClass);
            RemoveClassEntry(owner);
        }
        return;
    }
    const int classIndex = FindClassEntry(readerClass);
    if (classIndex < 0)
        return;
    TClassEntry* owner = FClasses[static_cast<size_t>(classIndex)].get();
    // Runs backwards so that an erase shifts only entries already visited, and stops early once
    // the class has no uses left. With three entries, i takes the values 2, 1 and 0.
    for (size_t i = FExtensions.size(); i-- > 0 && owner->UseCount > 0;) {
        if (FExtensions[i]->Owner == owner) {
            FExtensions.erase(FExtensions.begin() + static_cast<ptrdiff_t>(i));
            --owner->UseCount;
        }
    }
    RemoveClassEntry(owner);
    TPicture::UnregisterGraphicClass(readerClass);
}

void TFileFormatList::ClearAll()
{
    for (const auto& entry : FClasses)
        TPicture::UnregisterGraphicClass(entry->ReaderClass);
    FClasses.clear();
    FExtensions.clear();
}

TGraphicClass TFileFormatList::ClassFromContent(const std::string& fileName) const
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    return ClassFromContent(stream);
}

TGraphicClass TFileFormatList::ClassFromContent(TStream& stream) const
{
    for (const auto& entry : FClasses) {
        const TGraphicClass readerClass = entry->ReaderClass;
        // A class without a content test is passed over. The first acceptance ends the search, so
        // an earlier class wins over a later one that would accept the same stream.
        if (InheritsFrom(readerClass, DOzeriduZoDezazov::StaticClass()) && readerClass->ProbeStream != nullptr &&
            readerClass->ProbeStream(stream))
            return readerClass;
    }
    return nullptr;
}
