#pragma once
// The picture container: holds its own copy of one picture and loads files by
// their extension through a process-wide list of picture classes, which the
// start-up registrations fill.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphic.h"

class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return FGraphic.get(); }
    // Keeps a copy of the picture (an instance of the same class); none clears.
    void SetGraphic(const TGraphic* graphic);
    // Holds the picture itself: for a picture whose maker is done with it, a
    // copy would only cost a second one in memory.
    void TakeGraphic(std::unique_ptr<TGraphic> graphic) { FGraphic = std::move(graphic); }
    // Chooses the class registered for the file's extension, most recent
    // registration first; raises "Unknown picture file extension (.%s)".
    void LoadFromFile(const std::string& fileName);
    // Loads the file with the given class, whatever its extension.
    void LoadFromFile(const std::string& fileName, TGraphicClass graphicClass);

    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // Receives the progress of the picture being loaded.
    TProgressEvent OnProgress;

    struct TFileFormat {
        std::string Extension;  // lower case, without the dot
        std::string Description;
        TGraphicClass Class;
    };
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicClass graphicClass);
    // Removes every registration of the class and of the classes derived from it.
    static void UnregisterGraphicClass(TGraphicClass graphicClass);
    // The class for an extension (without the dot, any letter case), or none.
    static TGraphicClass ClassForExtension(const std::string& extension);
    static std::vector<TFileFormat> FileFormats();

private:
    std::unique_ptr<TGraphic> FGraphic;
};
