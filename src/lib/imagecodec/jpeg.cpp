// Decodes a JPEG file, one MCU (minimum coded unit) at a time.
#include "lib/imagecodec/jpeg.h"

#include "lib/imagecodec/decoding.h"
#include "lib/imagecodec/jpeg_state.h"

namespace {

JpegReason DecodeScan(JpegDecoderState& state, PixelSpan pixels)
{
    StartJpegScan(state);
    JpegCoefficients coefficients{};
    JpegPlanes planes{};
    uint32_t x = 0;
    uint32_t y = 0;
    // JpegPlanesToPixels has to move x and y on; nothing else here does, and the loop ends by y.
    for (uint32_t done = 0; y < state.height; ++done) {
        // With an interval of 4, a restart is due before MCUs 4, 8 and so on, counted from 0.
        // Testing the interval first also keeps the remainder from dividing by zero.
        const bool restartDue =
            done != 0 && state.restartInterval != 0 && done % state.restartInterval == 0;
        const JpegReason reason = JpegDecodeMcu(state, coefficients, restartDue);
        // An end marker met early comes out here as JPEG_END_OF_IMAGE, which DecodeJpeg counts as
        // success.
        if (reason != JPEG_OK)
            return reason;
        JpegMcuToPlanes(state, coefficients, planes);
        JpegPlanesToPixels(state, planes, pixels, x, y);
    }
    return state.hasEndMarker ? JPEG_END_OF_IMAGE : JPEG_NO_CODE;
}

} // namespace

LibStatus DecodeJpeg(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                     uint32_t* height, uint32_t* width, JpegReason* reason)
{
    // Cleared before the other checks, so that early returns leave the caller a null to release.
    if (pixels != nullptr)
        *pixels = nullptr;
    if (!data || !pixels || !byteCount || !height || !width || !reason)
        return LIB_NULL_ARGUMENT;
    if (size == 0)
        return LIB_BAD_ARGUMENT;
    JpegDecoderState state{};
    *reason = ScanJpegMarkers(state, {data, size});
    if (*reason != JPEG_OK)
        return LIB_NOT_SUPPORTED;
    *height = state.height;
    *width = state.width;

    PixelBuffer buffer;
    const LibStatus status = buffer.Allocate(uint64_t{state.width} * state.height);
    if (status != LIB_SUCCESS)
        return status;
    *reason = DecodeScan(state, buffer.Pixels());
    // Handed out before the reason is looked at, so a broken scan still gives the caller what was
    // decoded.
    buffer.HandOut(*pixels, *byteCount);
    return *reason == JPEG_END_OF_IMAGE ? LIB_SUCCESS : LIB_NOT_SUPPORTED;
}
