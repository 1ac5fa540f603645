// Turns the Huffman-coded data of a JPEG scan into coefficients.
#include "lib/imagecodec/jpeg_state.h"

namespace {

// A code and the value behind it fit in this many bits.
constexpr uint32_t kLookAhead = 32;
// A value of 0 with this run stands for 16 zeros; with any other it ends the block.
constexpr uint32_t kZeroRun = 15;

struct RunAndValue {
    uint32_t run;
    int32_t value;
};

// Adds a byte to the window. False, without moving, at a marker and at the end of the data.
bool JpegNextByte(JpegBitReader& reader)
{
    if (reader.unread.empty())
        return false;
    const uint8_t byte = reader.unread[0];
    const bool stuffed = byte == JPEG_PREFIX;
    if (stuffed && (reader.unread.size() < 2 || reader.unread[1] != JPEG_STUFFING))
        return false;
    reader.unread = reader.unread.subspan(stuffed ? 2 : 1);
    reader.window = reader.window << 8 | byte;
    reader.count += 8;
    return true;
}

// Meeting a marker here is no failure yet: the bits before it may be all that is needed.
void LookAhead(JpegBitReader& reader)
{
    while (reader.count < kLookAhead && JpegNextByte(reader)) {
    }
}

// The window must hold that many.
uint32_t PeekBits(const JpegBitReader& reader, uint32_t count)
{
    return static_cast<uint32_t>(reader.window >> (reader.count - count)) & ((1U << count) - 1);
}

std::optional<uint32_t> JpegGetBit(JpegBitReader& reader)
{
    if (reader.count == 0)
        return std::nullopt;
    const uint32_t bit = PeekBits(reader, 1);
    --reader.count;
    return bit;
}

// Takes the marker that the data begins with, if any.
std::optional<uint8_t> TakeLeadingMarker(ByteView& data)
{
    size_t position = 0;
    while (ReadU8(data, position) == JPEG_PREFIX)
        ++position;
    if (position == 0)
        return std::nullopt;
    const uint8_t marker = ReadU8(data, position);
    data = Clip(data, position + 1);
    return marker;
}

JpegReason WhyBitsRanOut(const JpegBitReader& reader)
{
    ByteView unread = reader.unread;
    return TakeLeadingMarker(unread) == JPEG_EOI ? JPEG_END_OF_IMAGE : JPEG_NO_CODE;
}

JpegReason DecodeSymbolBitByBit(JpegBitReader& reader, const JpegHuffmanTable& table,
                                uint8_t& symbol)
{
    uint32_t code = 0;
    for (const JpegHuffmanTable::Length& length : table.lengths) {
        const std::optional<uint32_t> bit = JpegGetBit(reader);
        if (!bit)
            return WhyBitsRanOut(reader);
        code = code << 1 | *bit;
        if (code - length.firstCode < length.count) {
            symbol = table.symbols[length.firstSymbol + code - length.firstCode];
            return JPEG_OK;
        }
    }
    return JPEG_NO_CODE;
}

JpegReason DecodeSymbol(JpegBitReader& reader, const JpegHuffmanTable& table, uint8_t& symbol)
{
    if (reader.count >= kJpegShortCodeLength) {
        const auto code = table.shortCodes[PeekBits(reader, kJpegShortCodeLength)];
        if (code.length != 0) {
            reader.count -= code.length;
            symbol = code.symbol;
            return JPEG_OK;
        }
    }
    return DecodeSymbolBitByBit(reader, table, symbol);
}

// A symbol is a run of zeros and the number of bits of the value that follows it.
JpegReason JpegDecodeHuffman(JpegBitReader& reader, const JpegHuffmanTable& table,
                             RunAndValue& result)
{
    LookAhead(reader);
    uint8_t symbol = 0;
    if (const JpegReason reason = DecodeSymbol(reader, table, symbol); reason != JPEG_OK)
        return reason;
    const uint32_t size = symbol & 0x0F;
    if (size > reader.count)
        return WhyBitsRanOut(reader);
    const auto bits = static_cast<int32_t>(PeekBits(reader, size));
    reader.count -= size;

    // The lower half of the range stands for the negative values.
    const int32_t range = 1 << size;
    const int32_t negative = bits < range / 2;
    result = {.run = static_cast<uint32_t>(symbol >> 4), .value = bits - negative * (range - 1)};
    return JPEG_OK;
}

JpegReason JpegDecodeBlock(JpegDecoderState& state, JpegComponent& component, JpegBlock& block)
{
    block = {};
    RunAndValue next{};
    JpegReason reason =
        JpegDecodeHuffman(state.reader, state.huffmanTables[component.dcSlot], next);
    if (reason != JPEG_OK)
        return reason;
    component.dcPredictor = static_cast<int16_t>(component.dcPredictor + next.value);
    block[0] = component.dcPredictor;

    const JpegHuffmanTable& acTable = state.huffmanTables[component.acSlot];
    for (uint32_t index = 1; index < kJpegBlockSize; ++index) {
        reason = JpegDecodeHuffman(state.reader, acTable, next);
        if (reason != JPEG_OK)
            return reason;
        index += next.run;
        if (next.value != 0) {
            if (index >= kJpegBlockSize)
                return JPEG_BLOCK_OVERRUN;
            block[index] = static_cast<int16_t>(next.value);
        } else if (next.run != kZeroRun) {
            break;
        }
    }
    return JPEG_OK;
}

bool Restart(JpegDecoderState& state)
{
    // No more than a byte of padding may stand before the marker.
    LookAhead(state.reader);
    const std::optional<uint8_t> marker = TakeLeadingMarker(state.reader.unread);
    if (state.reader.count > 8 || !marker || *marker < JPEG_RST0 || *marker > JPEG_RST7)
        return false;
    state.reader.count = 0;
    for (JpegComponent& component : state.components)
        component.dcPredictor = 0;
    return true;
}

} // namespace

void StartJpegScan(JpegDecoderState& state)
{
    state.reader = {.unread = state.scanData};
    state.blockCount = 0;
    for (uint32_t i = 0; i < state.componentCount; ++i) {
        JpegComponent& component = state.components[i];
        component.dcPredictor = 0;
        for (uint32_t row = 0; row < component.down; ++row) {
            for (uint32_t column = 0; column < component.across; ++column)
                state.blocks[state.blockCount++] = {.component = i, .column = column, .row = row};
        }
    }
}

JpegReason JpegDecodeMcu(JpegDecoderState& state, JpegCoefficients& coefficients, bool restartDue)
{
    if (restartDue && !Restart(state))
        return JPEG_NO_RESTART_MARKER;
    for (uint32_t i = 0; i < state.blockCount; ++i) {
        JpegComponent& component = state.components[state.blocks[i].component];
        const JpegReason reason = JpegDecodeBlock(state, component, coefficients[i]);
        if (reason != JPEG_OK)
            return reason;
    }
    return JPEG_OK;
}
