#pragma once
// The registry of readable file extensions: which class reads each, with a
// description. It answers content detection (the reader classes asked in
// registration order) and forwards every registration to the picture
// container, which loads files by extension when no content test accepts them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphic.h"

class TStream;

inline constexpr const char* SRegisteredTwice = "Attempt to register %s twice.";

struct TClassEntry {
    TGraphicClass ReaderClass = nullptr;
    std::string CommonText;
    uint32_t UseCount = 0;  // extension entries that refer to this class
};

struct TExtensionEntry {
    std::string ExtText;  // without the dot, as registered
    std::string IndividualText;
    uint8_t KindBits = 0;  // stored only
    TClassEntry* Owner = nullptr;
};

class TFileFormatList {
public:
    TFileFormatList() = default;
    ~TFileFormatList();
    TFileFormatList(const TFileFormatList&) = delete;
    TFileFormatList& operator=(const TFileFormatList&) = delete;

    // -1 when the extension (any letter case) or the class is not registered.
    int FindExtension(std::string_view ext) const;
    int FindClassEntry(TGraphicClass readerClass) const;

    // Raises "Attempt to register %s twice." for a known extension unless
    // Replace is set; an empty extension is ignored.
    void RegisterExtension(const std::string& ext, const std::string& commonText, const std::string& individualText,
                           uint8_t kindBits, bool replace, TGraphicClass readerClass);
    // An empty extension withdraws the class with all its extensions.
    void UnregisterExtension(const std::string& ext, TGraphicClass readerClass);
    void ClearAll();

    // The first reader class, in registration order, whose content test
    // accepts the file; none when all decline. Opening errors pass on.
    TGraphicClass ClassFromContent(const std::string& fileName) const;
    TGraphicClass ClassFromContent(TStream& stream) const;

    const std::vector<std::unique_ptr<TClassEntry>>& Classes() const { return FClasses; }
    const std::vector<std::unique_ptr<TExtensionEntry>>& Extensions() const { return FExtensions; }

private:
    void Bind(TExtensionEntry& entry, const std::string& commonText, TGraphicClass readerClass);
    void RemoveClassEntry(const TClassEntry* entry);

    std::vector<std::unique_ptr<TClassEntry>> FClasses;
    std::vector<std::unique_ptr<TExtensionEntry>> FExtensions;
};

// The registry of the process, from start-up to shutdown.
extern std::unique_ptr<TFileFormatList> GlobalFormatList;
