// Turns the coefficients of a JPEG MCU into pixels, in integer arithmetic.
#include "lib/imagecodec/jpeg_state.h"

#include <algorithm>
#include <bit>

namespace {

// The place in the coded order of each coefficient of a block, row by row.
// clang-format off
constexpr uint8_t kZigZag[kJpegBlockSize] = {
     0,  1,  5,  6, 14, 15, 27, 28,
     2,  4,  7, 13, 16, 26, 29, 42,
     3,  8, 12, 17, 25, 30, 41, 43,
     9, 11, 18, 24, 31, 40, 44, 53,
    10, 19, 23, 32, 39, 45, 52, 54,
    20, 22, 33, 38, 46, 51, 55, 60,
    21, 34, 37, 47, 50, 56, 59, 61,
    35, 36, 48, 49, 57, 58, 62, 63,
};

// 2048 cos((2x + 1) u pi / 16) for output x and frequency u; for u = 0, 2048 / sqrt(2).
// Output 7 - x has the same weights, with those of the odd frequencies negated.
constexpr int32_t kWeights[kJpegBlockSide / 2][kJpegBlockSide] = {
    {1448,  2009,  1892,  1703,  1448,  1138,   784,   400},
    {1448,  1703,   784,  -400, -1448, -2009, -1892, -1138},
    {1448,  1138,  -784, -2009, -1448,   400,  1892,  1703},
    {1448,   400, -1892, -1138,  1448,  1703,  -784, -2009},
};
// clang-format on
constexpr int kTransformShift = 12; // the weights' scale, and the transform's own factor of 1/2

constexpr int16_t kLevelShift = 128;

// The YCbCr matrix, times 1024.
constexpr int32_t kCrToRed = 1436;
constexpr int32_t kCbToGreen = 352;
constexpr int32_t kCrToGreen = 731;
constexpr int32_t kCbToBlue = 1815;
constexpr int kColourShift = 10;

JpegBlock JpegDequantize(const JpegBlock& coefficients, ByteView table)
{
    JpegBlock block;
    for (uint32_t i = 0; i < kJpegBlockSize; ++i)
        block[i] = static_cast<int16_t>(coefficients[kZigZag[i]] * table[kZigZag[i]]);
    return block;
}

// Transforms each column into a row, so that two passes make the whole transform. With 16-bit
// input no sum can overflow, whatever the file holds.
JpegBlock TransformColumns(const JpegBlock& input)
{
    JpegBlock output;
    for (uint32_t column = 0; column < kJpegBlockSide; ++column) {
        const auto row = std::span(output).subspan(column * kJpegBlockSide, kJpegBlockSide);
        for (uint32_t x = 0; x < kJpegBlockSide / 2; ++x) {
            const auto term = [&](uint32_t u) {
                return kWeights[x][u] * input[u * kJpegBlockSide + column];
            };
            const int32_t even = term(0) + term(2) + term(4) + term(6);
            const int32_t odd = term(1) + term(3) + term(5) + term(7);
            row[x] = static_cast<int16_t>((even + odd) >> kTransformShift);
            row[kJpegBlockSide - 1 - x] = static_cast<int16_t>((even - odd) >> kTransformShift);
        }
    }
    return output;
}

// Chroma stays centred on 0. Samples overshoot their 8 bits at sharp edges; if they were not
// limited here, the excess would spill into the other colours.
void JpegIdct(JpegBlock& block, bool luminance)
{
    block = TransformColumns(TransformColumns(block));
    const int16_t offset = luminance ? kLevelShift : 0;
    for (int16_t& sample : block)
        sample = static_cast<int16_t>(std::clamp<int16_t>(sample, INT8_MIN, INT8_MAX) + offset);
}

// Finds the sample of a pixel in the plane of a component, which may have fewer samples.
class Sampler {
public:
    Sampler(const JpegDecoderState& state, const JpegPlanes& planes, uint32_t index)
        : plane_(planes[index])
    {
        if (index >= state.componentCount)
            return;
        const JpegComponent& component = state.components[index];
        stride_ = component.across * kJpegBlockSide;
        columnShift_ = std::countr_zero(state.mcuWidth / stride_);
        rowShift_ = std::countr_zero(state.mcuHeight / (component.down * kJpegBlockSide));
    }

    int32_t At(uint32_t column, uint32_t row) const
    {
        return plane_[(row >> rowShift_) * stride_ + (column >> columnShift_)];
    }

private:
    const JpegPlane& plane_;
    uint32_t stride_ = 0;
    int columnShift_ = 0;
    int rowShift_ = 0;
};

uint8_t ToByte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp<int32_t>(value, 0, UINT8_MAX));
}

Pixel FromYCbCr(int32_t y, int32_t cb, int32_t cr)
{
    return {.blue = ToByte(y + ((kCbToBlue * cb) >> kColourShift)),
            .green = ToByte(y - ((kCbToGreen * cb + kCrToGreen * cr) >> kColourShift)),
            .red = ToByte(y + ((kCrToRed * cr) >> kColourShift))};
}

} // namespace

void JpegMcuToPlanes(const JpegDecoderState& state, const JpegCoefficients& coefficients,
                     JpegPlanes& planes)
{
    for (uint32_t i = 0; i < state.blockCount; ++i) {
        const JpegMcuBlock& place = state.blocks[i];
        const JpegComponent& component = state.components[place.component];
        JpegBlock block =
            JpegDequantize(coefficients[i], state.quantisationTables[component.quantisationTable]);
        JpegIdct(block, place.component == 0);
        for (uint32_t row = 0; row < kJpegBlockSide; ++row) {
            const uint32_t planeRow = place.row * kJpegBlockSide + row;
            const uint32_t start = (planeRow * component.across + place.column) * kJpegBlockSide;
            std::copy_n(&block[row * kJpegBlockSide], kJpegBlockSide,
                        &planes[place.component][start]);
        }
    }
}

void JpegPlanesToPixels(const JpegDecoderState& state, const JpegPlanes& planes, PixelSpan pixels,
                        uint32_t& x, uint32_t& y)
{
    const Sampler luma(state, planes, 0);
    const Sampler cb(state, planes, 1);
    const Sampler cr(state, planes, 2);
    const uint32_t columns = std::min(state.mcuWidth, state.width - x);
    const uint32_t rows = std::min(state.mcuHeight, state.height - y);
    for (uint32_t row = 0; row < rows; ++row) {
        const PixelSpan output = pixels.subspan((y + row) * state.width + x, columns);
        for (uint32_t i = 0; i < columns; ++i)
            output[i] = FromYCbCr(luma.At(i, row), cb.At(i, row), cr.At(i, row));
    }

    x += state.mcuWidth;
    if (x >= state.width) {
        x = 0;
        y += state.mcuHeight;
    }
}
