// Reads the marker segments of a JPEG file: its tables, its frame header and its scan header.
#include "lib/imagecodec/decoding.h"
#include "lib/imagecodec/jpeg_state.h"

#include <algorithm>

namespace {

constexpr uint32_t kMarkerSize = 2;
constexpr uint32_t kLengthSize = 2;

// Offsets count from behind a segment's length.
namespace FrameHeader {
constexpr uint32_t kPrecision = 0;
constexpr uint32_t kHeight = 1;
constexpr uint32_t kWidth = 3;
constexpr uint32_t kComponentCount = 5;
constexpr uint32_t kComponents = 6;
// In each component:
constexpr uint32_t kFactors = 1;
constexpr uint32_t kQuantisationTable = 2;
constexpr uint32_t kComponentSize = 3;
} // namespace FrameHeader

namespace ScanHeader {
constexpr uint32_t kComponentCount = 0;
constexpr uint32_t kComponents = 1;
// In each component:
constexpr uint32_t kSelector = 0;
constexpr uint32_t kTables = 1;
constexpr uint32_t kComponentSize = 2;
// Coefficients 0 to 63, without successive approximation.
constexpr uint8_t kBaselineEnding[] = {0, 63, 0};
} // namespace ScanHeader

constexpr uint32_t kSampleBits = 8;
constexpr uint32_t kMaxComponentSelector = 3;
constexpr uint32_t kMaxTableSelector = 1;
constexpr uint32_t kMaxHuffmanSymbols = 256;
// So many stray bytes at the end of a Huffman segment are not taken for another table.
constexpr uint32_t kHuffmanSlack = 2;

uint32_t ReadBigEndian16(ByteView data, uint64_t offset)
{
    return ReadU8(data, offset) << 8 | ReadU8(data, offset + 1);
}

uint32_t HighNibble(uint8_t byte)
{
    return byte >> 4;
}

uint32_t LowNibble(uint8_t byte)
{
    return byte & 0x0F;
}

JpegReason ParseJpegFrame(JpegDecoderState& state, ByteView segment)
{
    using namespace FrameHeader;
    const uint32_t count = ReadU8(segment, kComponentCount);
    if (ReadU8(segment, kPrecision) != kSampleBits || count == 0 || count > kJpegMaxComponents ||
        !Holds(segment, kComponents, count * kComponentSize))
        return JPEG_BAD_FRAME;
    state.height = ReadBigEndian16(segment, kHeight);
    state.width = ReadBigEndian16(segment, kWidth);
    state.componentCount = count;
    state.mcuWidth = state.mcuHeight = 0;

    uint32_t mcuBlocks = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ByteView entry = Clip(segment, kComponents + i * kComponentSize);
        JpegComponent& component = state.components[i];
        component.across = HighNibble(ReadU8(entry, kFactors));
        component.down = LowNibble(ReadU8(entry, kFactors));
        component.quantisationTable = ReadU8(entry, kQuantisationTable);
        const uint32_t blocks = component.across * component.down;
        if (blocks != 1 && blocks != 2 && blocks != kJpegMaxComponentBlocks)
            return JPEG_BAD_FRAME;
        mcuBlocks += blocks;
        // A lone component is not interleaved: it comes block by block, whatever its factors.
        if (count == 1)
            component.across = component.down = 1;
        state.mcuWidth = std::max(state.mcuWidth, component.across * kJpegBlockSide);
        state.mcuHeight = std::max(state.mcuHeight, component.down * kJpegBlockSide);
    }
    return mcuBlocks <= kJpegMaxMcuBlocks ? JPEG_OK : JPEG_BAD_FRAME;
}

// Gives the number of symbols.
uint32_t AssignCodes(JpegHuffmanTable& table, ByteView counts)
{
    uint32_t code = 0;
    uint32_t symbol = 0;
    for (uint32_t i = 0; i < kJpegMaxCodeLength; ++i) {
        table.lengths[i] = {.firstCode = code, .count = counts[i], .firstSymbol = symbol};
        code = (code + counts[i]) * 2;
        symbol += counts[i];
    }
    return symbol;
}

void ListShortCodes(JpegHuffmanTable& table)
{
    // Codes are assigned in rising order, so their entries follow each other.
    std::span<JpegHuffmanTable::ShortCode> rest = table.shortCodes;
    for (uint8_t length = 1; length <= uint8_t{kJpegShortCodeLength}; ++length) {
        const JpegHuffmanTable::Length& codes = table.lengths[length - 1];
        for (const uint8_t symbol : Clip(table.symbols, codes.firstSymbol, codes.count)) {
            const size_t entries = std::min(table.shortCodes.size() >> length, rest.size());
            std::fill_n(rest.begin(), entries, JpegHuffmanTable::ShortCode{length, symbol});
            rest = rest.subspan(entries);
        }
    }
}

JpegReason ParseJpegHuffmanTables(JpegDecoderState& state, ByteView segment)
{
    while (segment.size() > kHuffmanSlack) {
        const std::optional<ByteView> header = Take(segment, 1 + kJpegMaxCodeLength);
        if (!header)
            return JPEG_BAD_HUFFMAN_TABLE;
        // The class in the high nibble counts twice, which puts AC tables behind the DC tables.
        const uint32_t slot = (header->front() >> 3) + LowNibble(header->front());
        if (slot >= state.huffmanTables.size())
            return JPEG_BAD_HUFFMAN_TABLE;

        JpegHuffmanTable& table = state.huffmanTables[slot];
        table = {.defined = true};
        const std::optional<ByteView> symbols = Take(segment, AssignCodes(table, Clip(*header, 1)));
        if (!symbols || symbols->size() > kMaxHuffmanSymbols)
            return JPEG_BAD_HUFFMAN_TABLE;
        table.symbols = *symbols;
        ListShortCodes(table);
    }
    return JPEG_OK;
}

JpegReason ParseQuantisationTables(JpegDecoderState& state, ByteView segment)
{
    while (const std::optional<ByteView> table = Take(segment, 1 + kJpegBlockSize)) {
        // The high nibble, the precision, must be 0 too.
        if (table->front() >= state.quantisationTables.size())
            return JPEG_BAD_QUANTISATION_TABLE;
        state.quantisationTables[table->front()] = table->subspan(1);
    }
    return JPEG_OK;
}

// Components are matched with those of the frame by their order, not by their selectors.
JpegReason ParseScanHeader(JpegDecoderState& state, ByteView segment)
{
    using namespace ScanHeader;
    const uint32_t count = ReadU8(segment, kComponentCount);
    if ((count != 1 && count != kJpegMaxComponents) ||
        !Holds(segment, kComponents, count * kComponentSize + sizeof kBaselineEnding) ||
        !SameBytes(segment.last(sizeof kBaselineEnding), kBaselineEnding))
        return JPEG_BAD_SCAN;
    for (uint32_t i = 0; i < count; ++i) {
        const ByteView entry = Clip(segment, kComponents + i * kComponentSize);
        const uint32_t dcTable = HighNibble(ReadU8(entry, kTables));
        const uint32_t acTable = LowNibble(ReadU8(entry, kTables));
        if (ReadU8(entry, kSelector) > kMaxComponentSelector || dcTable > kMaxTableSelector ||
            acTable > kMaxTableSelector)
            return JPEG_BAD_SCAN;
        state.components[i].dcSlot = dcTable;
        state.components[i].acSlot = kJpegFirstAcSlot + acTable;
    }
    state.scanComponentCount = count;
    return JPEG_OK;
}

JpegReason ParseSegment(JpegDecoderState& state, uint8_t marker, ByteView segment)
{
    switch (marker) {
    case JPEG_SOF0:
        return ParseJpegFrame(state, segment);
    case JPEG_DHT:
        return ParseJpegHuffmanTables(state, segment);
    case JPEG_DQT:
        return ParseQuantisationTables(state, segment);
    case JPEG_SOS:
        return ParseScanHeader(state, segment);
    case JPEG_DRI:
        state.restartInterval = ReadBigEndian16(segment, 0);
        return JPEG_OK;
    case JPEG_DNL: // a frame that tells its height only behind the scan
        return state.height == 0 ? JPEG_BAD_FRAME : JPEG_OK;
    default:
        return marker > JPEG_SOF0 && marker <= JPEG_SOF15 ? JPEG_BAD_FRAME : JPEG_OK;
    }
}

// Passes over everything that is no marker, coded data included.
std::optional<uint8_t> TakeMarker(ByteView& rest)
{
    for (; rest.size() >= kMarkerSize; rest = rest.subspan(1)) {
        const uint8_t marker = rest[1];
        if (rest[0] == JPEG_PREFIX && marker != JPEG_STUFFING && marker != JPEG_PREFIX) {
            rest = rest.subspan(kMarkerSize);
            return marker;
        }
    }
    return std::nullopt;
}

bool HasSegment(uint8_t marker)
{
    return marker != JPEG_TEM && (marker < JPEG_RST0 || marker > JPEG_EOI);
}

// As much of the segment as there is: its parser notices what it lacks.
ByteView TakeSegment(ByteView& rest)
{
    const uint32_t length = std::max(ReadBigEndian16(rest, 0), kLengthSize);
    const ByteView segment = Clip(rest, kLengthSize, length - kLengthSize);
    rest = Clip(rest, length);
    return segment;
}

JpegReason CheckNothingIsMissing(const JpegDecoderState& state)
{
    if (state.componentCount == 0)
        return JPEG_BAD_FRAME;
    if (state.scanComponentCount < state.componentCount)
        return JPEG_BAD_SCAN;
    for (const JpegComponent& component : std::span(state.components).first(state.componentCount)) {
        if (component.quantisationTable >= state.quantisationTables.size() ||
            state.quantisationTables[component.quantisationTable].empty())
            return JPEG_BAD_QUANTISATION_TABLE;
        if (!state.huffmanTables[component.dcSlot].defined ||
            !state.huffmanTables[component.acSlot].defined)
            return JPEG_BAD_HUFFMAN_TABLE;
    }
    return JPEG_OK;
}

} // namespace

JpegReason ScanJpegMarkers(JpegDecoderState& state, ByteView data)
{
    state = {};
    if (ReadU8(data, 0) != JPEG_PREFIX || ReadU8(data, 1) != JPEG_SOI)
        return JPEG_NO_START_MARKER;
    while (const std::optional<uint8_t> marker = TakeMarker(data)) {
        // What follows the image, often a second one, must not replace its tables.
        if (*marker == JPEG_EOI && state.scanComponentCount != 0) {
            state.hasEndMarker = true;
            break;
        }
        if (!HasSegment(*marker))
            continue;
        const JpegReason reason = ParseSegment(state, *marker, TakeSegment(data));
        if (reason != JPEG_OK)
            return reason;
        if (*marker == JPEG_SOS)
            state.scanData = data;
    }
    return CheckNothingIsMissing(state);
}
