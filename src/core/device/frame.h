#pragma once
// The three-byte frames between the program and the stimulus hardware.
//
//   byte 0, the header: bit 7 set, bits 6..2 the channel (0..31), bits 1..0 two value bits
//   byte 1: bit 7 clear, value bits 14..8
//   byte 2: bit 7 clear, value bits 6..0
//
// The two value bits that do not fit into bytes 1 and 2 travel in the header, and the two
// directions place them differently: a command (to the hardware) carries value bit 7 in header
// bit 1 and value bit 15 in header bit 0; an event (from the hardware) carries value bit 7 in
// header bit 0 and value bit 15 in header bit 1.

#include <array>
#include <cstdint>

namespace kmx::device {

using Frame = std::array<std::uint8_t, 3>;

// Channels of the protocol.
inline constexpr int ChannelIdentify = 1;        // to the hardware, value 0
inline constexpr int ChannelIdentifyAnswer = 2;  // from the hardware, value ignored
inline constexpr int ChannelStart = 3;           // to the hardware, value 0
inline constexpr int ChannelStop = 4;            // to the hardware, value 0
inline constexpr int ChannelReady = 5;           // from: the next point may be programmed
inline constexpr int ChannelSpike = 6;           // from: high byte time & 255 ms, low byte count
inline constexpr int ChannelWindowEnd = 7;       // from: end of the response window
inline constexpr int ChannelAck = 9;             // from: acknowledgement of a command
inline constexpr int ChannelTimeBase = 11;       // from: spike time in ms / 256
inline constexpr int HighestEventChannel = 11;   // an event above this is a sign of trouble
inline constexpr int FirstSine1Channel = 16;     // parameters of sine 1: 16..22
inline constexpr int FirstSine2Channel = 24;     // parameters of sine 2: 24..30
inline constexpr int ChannelCount = 32;

struct FrameContent {
    int Channel = 0;
    std::uint16_t Value = 0;
    bool operator==(const FrameContent&) const = default;
};

Frame EncodeCommand(int channel, std::uint16_t value);
Frame EncodeEvent(int channel, std::uint16_t value);

// The value is formed from whole bytes, modulo 65536: a data byte with its top bit set (which
// the hardware never sends) is taken as it comes.
FrameContent DecodeEvent(std::uint8_t header, std::uint8_t high, std::uint8_t low);

// The hardware's side of a command frame (used by the device model).
FrameContent DecodeCommand(std::uint8_t header, std::uint8_t high, std::uint8_t low);

}  // namespace kmx::device
