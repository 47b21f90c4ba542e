#pragma once
// A two-dimensional map of some size: the size bookkeeping that the raster
// builds its pixel memory on.
#include "resample/notifiable_persistent.h"

class TCustomMap : public TNotifiablePersistent {
public:
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    virtual bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
    // Negative sizes count as 0. Answers whether the size changed; the
    // failure of a new allocation leaves the map empty.
    virtual bool SetDimensions(int newWidth, int newHeight);

    TNotifyEvent OnResize;

protected:
    // Replaces the map's contents with NewWidth x NewHeight and stores the
    // size in Width and Height.
    virtual void ApplySize(int& width, int& height, int newWidth, int newHeight);
    void NotifyResize();

private:
    int FHeight = 0;
    int FWidth = 0;
};
