#pragma once
// Filter kernels: the weight of a source pixel by its distance, in pixels,
// from the sampled position. Arithmetic is in 32-bit floats, every named
// intermediate rounded to float, so that weights come out the same on every
// machine.
class TNotifiablePersistent;

class TCustomKernel {
public:
    TCustomKernel() = default;
    virtual ~TCustomKernel() = default;
    TCustomKernel(const TCustomKernel&) = delete;
    TCustomKernel& operator=(const TCustomKernel&) = delete;

    virtual float Evaluate(float x) const = 0;
    // Beyond this distance the kernel is 0.
    virtual float Radius() const = 0;

    // Told of every change of the kernel; none is allowed.
    void SetObserver(TNotifiablePersistent* observer) { FObserver = observer; }

protected:
    void Changed();

private:
    TNotifiablePersistent* FObserver = nullptr;
};

// 1 within half a pixel, 0 beyond.
class TBoxKernel : public TCustomKernel {
public:
    float Evaluate(float x) const override;
    float Radius() const override { return 1; }
};

// sin(pi x) / (pi x), 1 at 0.
float SincOf(float x);

// The sinc function under a window that ends at Width.
class TWindowedSincKernel : public TCustomKernel {
public:
    static constexpr float MaxWidth = 4;

    float Evaluate(float x) const override;
    float Radius() const override { return FWidth; }

    float Width() const { return FWidth; }
    // Widths above MaxWidth, and NaN, are stored as MaxWidth.
    void SetWidth(float width);

protected:
    virtual float WindowAt(float x) const = 0;

private:
    float FWidth = 3;
};

// The windowed sinc whose window is the sinc's own central lobe stretched to
// Width.
class TLanczosKernel : public TWindowedSincKernel {
protected:
    float WindowAt(float x) const override;
};
