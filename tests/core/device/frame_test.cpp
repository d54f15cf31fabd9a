/*
 * Tests the three-byte frame used on the device link. SendCommand writes a header byte and two
 * data bytes to a fake serial port, and DecodeEvent rebuilds the channel and value from such
 * bytes. A round trip over every channel and 16-bit value checks both directions. Each case builds
 * its own FakeClock, FakeSerialPort and EventBuffer, so Written holds only that case's bytes.
 */
#include "device/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/device_link.h"
#include "support/fake_clock.h"
#include "support/fake_serial_port.h"

namespace kmx::device {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SendCommand, WritesTheHeaderWithValueBits7And15ThenTheLowSevenBitsOfEachByte) {
    struct Case {
        int Channel;
        std::uint16_t Value;
        Bytes Wire;
    };
    // Worked case: channel 25 gives 25 * 4 = 0x64, and with the top bit set that is 0xE4. Value
    // 0xFFFF sets both value-bit flags (+3), giving 0xE7, and each data byte keeps only its low
    // seven bits, 0x7F. For commands, value bit 7 adds 2 to the header (17/0x0080 gives 0xC6) and
    // value bit 15 adds 1 (17/0x8000 gives 0xC5).
    const Case cases[] = {
        {16, 2048, {0xC0, 0x08, 0x00}},   {25, 0xFFFF, {0xE7, 0x7F, 0x7F}},
        {17, 0x0080, {0xC6, 0x00, 0x00}}, {17, 0x8000, {0xC5, 0x00, 0x00}},
        {4, 0, {0x90, 0x00, 0x00}},       {1, 0, {0x84, 0x00, 0x00}},
        {30, 0x1234, {0xF8, 0x12, 0x34}},  // channel bits only: 30 * 4 = 0x78
        {36, 0, {0x90, 0x00, 0x00}},       // channel taken modulo 32
    };
    for (const Case& c : cases) {
        testing::FakeClock clock;
        testing::FakeSerialPort port(clock);
        EventBuffer events;
        DeviceLink link(port, clock, events);
        // The port must be open before SendCommand, or nothing is written, as the next test shows.
        port.Open("COM1:");
        link.SendCommand(c.Channel, c.Value);
        EXPECT_EQ(port.Written, c.Wire) << "channel " << c.Channel << " value " << c.Value;
    }
}

TEST(SendCommand, WritesNothingOnAClosedPort) {
    testing::FakeClock clock;
    testing::FakeSerialPort port(clock);
    EventBuffer events;
    DeviceLink link(port, clock, events);
    // Sent before Open and again after Close; neither send may reach Written.
    link.SendCommand(16, 2048);
    port.Open("COM1:");
    port.Close();
    link.SendCommand(16, 2048);
    EXPECT_TRUE(port.Written.empty());
}

TEST(DecodeEvent, PlacesHeaderBit0AsValueBit7AndHeaderBit1AsValueBit15) {
    struct Case {
        Bytes Wire;
        FrameContent Event;
    };
    // The channel is header bits 2 to 6: (0x9A & 0x7F) >> 2 = 6. Header bit 1 of 0x9A adds 0x8000
    // to 0x1203, giving 0x9203.
    const Case cases[] = {
        {{0x98, 0x12, 0x03}, {6, 0x1203}},
        {{0x99, 0x12, 0x03}, {6, 0x1283}},
        {{0x9A, 0x12, 0x03}, {6, 0x9203}},
        {{0x9B, 0x12, 0x03}, {6, 0x9283}},
        {{0xA4, 0x00, 0x00}, {9, 0}},
        // Bytes with the wrong top bit are taken whole: 0x92 * 256 + 0x83 (+ 128 from the header)
        {{0x99, 0x92, 0x83}, {6, 0x9303}},
        {{0x9B, 0xFF, 0xFF}, {6, 0x807F}},  // 32768 + 128 + 65535, modulo 65536
        {{0x18, 0x12, 0x03}, {6, 0x1203}},  // a header without its top bit is a header by position
        {{0xFC, 0x00, 0x01}, {31, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeEvent(c.Wire[0], c.Wire[1], c.Wire[2]), c.Event)
            << std::hex << int{c.Wire[0]} << " " << int{c.Wire[1]} << " " << int{c.Wire[2]};
}

TEST(Frames, EveryValueOfEveryChannelSurvivesBothDirections) {
    for (int channel = 0; channel < ChannelCount; ++channel) {
        // The counter is unsigned rather than uint16_t so that v <= 0xFFFF can end; a 16-bit
        // counter would wrap to 0 and loop forever. ASSERT stops at the first mismatch instead of
        // reporting millions.
        for (unsigned v = 0; v <= 0xFFFF; ++v) {
            const auto value = static_cast<std::uint16_t>(v);
            const Frame event = EncodeEvent(channel, value);
            const Frame command = EncodeCommand(channel, value);
            ASSERT_EQ(DecodeEvent(event[0], event[1], event[2]), (FrameContent{channel, value}));
            ASSERT_EQ(DecodeCommand(command[0], command[1], command[2]),
                      (FrameContent{channel, value}));
            // Only the header of an event frame may have its top bit set; the data bytes must stay
            // below 0x80.
            ASSERT_TRUE(event[0] & 0x80 && !(event[1] & 0x80) && !(event[2] & 0x80));
        }
    }
}

}  // namespace
}  // namespace kmx::device
