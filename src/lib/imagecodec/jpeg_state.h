// The state of one JPEG decode, and the three steps that work on it: markers, codes and samples.
#pragma once

#include "lib/imagecodec/jpeg.h"

inline constexpr uint32_t kJpegBlockSide = 8;
inline constexpr uint32_t kJpegBlockSize = kJpegBlockSide * kJpegBlockSide;
inline constexpr uint32_t kJpegMaxComponents = 3;
inline constexpr uint32_t kJpegMaxComponentBlocks = 4;
inline constexpr uint32_t kJpegMaxMcuBlocks = 10;
inline constexpr uint32_t kJpegMaxCodeLength = 16;
inline constexpr uint32_t kJpegShortCodeLength = 8;
inline constexpr uint32_t kJpegFirstAcSlot = 2;

enum JpegMarker : uint8_t {
    JPEG_STUFFING = 0x00, // no marker: the FFh before it is data
    JPEG_TEM = 0x01,
    JPEG_SOF0 = 0xC0,
    JPEG_DHT = 0xC4,
    JPEG_SOF15 = 0xCF,
    JPEG_RST0 = 0xD0,
    JPEG_RST7 = 0xD7,
    JPEG_SOI = 0xD8,
    JPEG_EOI = 0xD9,
    JPEG_SOS = 0xDA,
    JPEG_DQT = 0xDB,
    JPEG_DNL = 0xDC,
    JPEG_DRI = 0xDD,
    JPEG_PREFIX = 0xFF, // stands before every marker, once or more often
};

struct JpegHuffmanTable {
    struct Length {
        uint32_t firstCode;
        uint32_t count;
        uint32_t firstSymbol;
    };
    struct ShortCode {
        uint8_t length; // 0 where the code is longer
        uint8_t symbol;
    };

    bool defined;
    std::array<Length, kJpegMaxCodeLength> lengths;
    ByteView symbols;
    // Indexed by the next bits of the data, which settles most codes in one step.
    std::array<ShortCode, 1 << kJpegShortCodeLength> shortCodes;
};

struct JpegComponent {
    uint32_t across; // blocks in one MCU
    uint32_t down;
    uint32_t quantisationTable;
    uint32_t dcSlot;
    uint32_t acSlot;
    int16_t dcPredictor;
};

struct JpegMcuBlock {
    uint32_t component;
    uint32_t column; // among the blocks of that component
    uint32_t row;
};

struct JpegBitReader {
    ByteView unread;
    uint64_t window; // the low `count` bits come next
    uint32_t count;
};

// Its views point into the caller's data.
struct JpegDecoderState {
    std::array<ByteView, 4> quantisationTables;    // in zig-zag order
    std::array<JpegHuffmanTable, 4> huffmanTables; // DC 0, DC 1, AC 0, AC 1
    uint32_t restartInterval;

    uint32_t width;
    uint32_t height;
    uint32_t componentCount;
    std::array<JpegComponent, kJpegMaxComponents> components;
    uint32_t mcuWidth; // in pixels
    uint32_t mcuHeight;

    uint32_t scanComponentCount;
    ByteView scanData; // from the first coded byte to the end of the file
    bool hasEndMarker;

    JpegBitReader reader;
    uint32_t blockCount;
    std::array<JpegMcuBlock, kJpegMaxMcuBlocks> blocks;
};

using JpegBlock = std::array<int16_t, kJpegBlockSize>;
using JpegCoefficients = std::array<JpegBlock, kJpegMaxMcuBlocks>;
using JpegPlane = std::array<int16_t, kJpegMaxComponentBlocks * kJpegBlockSize>;
using JpegPlanes = std::array<JpegPlane, kJpegMaxComponents>; // Y, Cb, Cr

// With JPEG_OK there is a frame, a scan, and every table that they name.
JpegReason ScanJpegMarkers(JpegDecoderState& state, ByteView data);

void StartJpegScan(JpegDecoderState& state);
JpegReason JpegDecodeMcu(JpegDecoderState& state, JpegCoefficients& coefficients, bool restartDue);

// Leaves the plane of a component that the frame lacks as it is.
void JpegMcuToPlanes(const JpegDecoderState& state, const JpegCoefficients& coefficients,
                     JpegPlanes& planes);
// Writes the MCU whose top left pixel is (x, y), and moves that on to the next MCU.
void JpegPlanesToPixels(const JpegDecoderState& state, const JpegPlanes& planes, PixelSpan pixels,
                        uint32_t& x, uint32_t& y);
