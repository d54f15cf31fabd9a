/*
 * Packs a 5-bit channel and a 16-bit value into three bytes and unpacks them again, with commands
 * and events swapping the header bits that carry value bits 7 and 15.
 */
#include "device/frame.h"

namespace kmx::device {

namespace {

std::uint8_t Header(int channel, bool bit1, bool bit0) {
    return static_cast<std::uint8_t>(0x80 | ((channel & 31) << 2) | (bit1 ? 2 : 0) |
                                     (bit0 ? 1 : 0));
}

}  // namespace

// Example: channel 3 with value 0x8081 gives header 0x80|0x0C|2|1 = 0x8F, high byte 0 and low byte
// 1.
Frame EncodeCommand(int channel, std::uint16_t value) {
    return {Header(channel, (value & 0x0080) != 0, (value & 0x8000) != 0),
            static_cast<std::uint8_t>((value >> 8) & 127), static_cast<std::uint8_t>(value & 127)};
}

Frame EncodeEvent(int channel, std::uint16_t value) {
    return {Header(channel, (value & 0x8000) != 0, (value & 0x0080) != 0),
            static_cast<std::uint8_t>((value >> 8) & 127), static_cast<std::uint8_t>(value & 127)};
}

FrameContent DecodeEvent(std::uint8_t header, std::uint8_t high, std::uint8_t low) {
    const unsigned value = (header & 1u) * 128u + ((header >> 1) & 1u) * 32768u + high * 256u + low;
    return {(header / 4) & 31, static_cast<std::uint16_t>(value & 0xFFFFu)};
}

// Unlike DecodeEvent, this masks the data bytes to their low seven bits.
FrameContent DecodeCommand(std::uint8_t header, std::uint8_t high, std::uint8_t low) {
    const unsigned value =
        ((header >> 1) & 1u) * 128u + (header & 1u) * 32768u + (high & 127u) * 256u + (low & 127u);
    return {(header / 4) & 31, static_cast<std::uint16_t>(value)};
}

}  // namespace kmx::device
