#pragma once
// The base of every picture kind, and the class references through which
// pictures are created by kind (the picture container and the format registry
// hold such references).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/geometry.h"

class TBitmap;
class TCanvas;
class TGraphic;
class TStream;

// What a picture class is: its name, its base, a way to create an instance
// and, for classes that recognise their files by content, the content test.
struct TGraphicClassInfo {
    const char* Name;
    const TGraphicClassInfo* Parent;
    std::unique_ptr<TGraphic> (*Create)();
    bool (*ProbeStream)(TStream& stream);  // none for classes without a test
};
using TGraphicClass = const TGraphicClassInfo*;

bool InheritsFrom(TGraphicClass candidate, TGraphicClass base);

enum TProgressStage { psStarting, psRunning, psEnding };

using TProgressEvent = std::function<void(TGraphic& sender, TProgressStage stage, uint8_t percentDone,
                                          bool redrawNow, const TRect& area, const std::string& message)>;

class TGraphic {
public:
    virtual ~TGraphic() = default;

    static TGraphicClass StaticClass();
    virtual TGraphicClass ClassType() const = 0;
    const char* ClassName() const { return ClassType()->Name; }

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value) { FTransparent = value; }

    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // Readers that take companion files from beside the file override it.
    virtual void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // Makes this picture a copy of Source; raises "Cannot assign a %s to a %s"
    // where the kinds do not fit.
    virtual void Assign(const TGraphic& source);

    // Paints the picture into Rect of the canvas, stretched to fit it.
    virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;

    // Hands the pixels over to Target, leaving this picture empty, when they
    // already are what drawing it onto white at its own size would give: 24
    // bits a pixel and nothing transparent. Otherwise returns false and
    // changes nothing. Spares copying a photo's worth of memory.
    virtual bool GiveOpaquePixels(TBitmap& target);

    TProgressEvent OnProgress;
    // Set before loading: a reader that can hold its file's transparency
    // keeps it as alpha (a 32-bit bitmap with alpha) instead of laying it
    // over white. Readers that cannot still lay it over white, and say so.
    bool KeepAlpha = false;

protected:
    void Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& area,
                  const std::string& message);
    [[noreturn]] void RaiseAssignError(const TGraphic& source) const;

private:
    bool FTransparent = false;
};

// Declares the class reference members of a picture class.
#define ZV_GRAPHIC_CLASS()                 \
public:                                    \
    static TGraphicClass StaticClass();    \
    TGraphicClass ClassType() const override

// Defines them; Probe is the class-level content test or nullptr.
#define ZV_DEFINE_GRAPHIC_CLASS(Class, Base, Probe)                                                     \
    TGraphicClass Class::StaticClass()                                                                  \
    {                                                                                                   \
        static const TGraphicClassInfo info{#Class, Base::StaticClass(),                                \
                                            []() -> std::unique_ptr<TGraphic> { return std::make_unique<Class>(); }, \
                                            Probe};                                                     \
        return &info;                                                                                   \
    }                                                                                                   \
    TGraphicClass Class::ClassType() const { return StaticClass(); }
