/*
 * Tests the hardware dialog logic. ComSelectItems builds the port list from fixed COM names and
 * serial device entries, and HardSelIndex and HardwareForm map between list texts and hardware
 * choices. Button3Click takes the chooser's answer, then either switches to the simulation or
 * opens and identifies the device, updating the workspace and showing the outcome. A device model
 * behind a model serial port and a fake clock answers the identify request. HardwareLineLost is
 * checked for falling back to the simulation with a single message.
 */
#include "engine/hardware_form.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/hardware_test.h"
#include "hardware/device_model.h"
#include "support/fake_clock.h"
#include "support/model_serial_port.h"
#include "support/scripted_prompts.h"

namespace kmx::engine {
namespace {

using testing::ScriptedPrompts;
using Names = std::vector<std::string>;

// Kept as std::string so they compare with the texts the scripted prompts expect.
const std::string TestCaption(HardwareTestCaption);
const std::string Found(HardwareFoundMessage);
const std::string Missing(HardwareMissingMessage);

// Stands in for directory listings: a folder not in the map lists nothing, as a missing /dev does.
class FakeFolder final : public DeviceFolder {
public:
    explicit FakeFolder(std::map<std::string, Names> folders = {}) : Folders(std::move(folders)) {}
    Names Entries(const std::string& folder) const override {
        const auto it = Folders.find(folder);
        return it == Folders.end() ? Names{} : it->second;
    }

private:
    std::map<std::string, Names> Folders;
};

const Names ComNames = {
    "COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:", "COM9:"};

Names Plus(Names names, const Names& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// Only ttyUSB and ttyACM names ending in a whole number are taken, ttyUSB first and each in number
// order, 2 before 10. The by-id links come after in name order, usb-A before usb-F though listed
// the other way, all with their folder prepended.
TEST(ComSelectItems, OffersTheComNamesThenTheSerialDevicesOfThisMachine) {
    struct Case {
        const char* What;
        std::map<std::string, Names> Folders;
        Names Expected;
    };
    const Case cases[] = {
        {"no adapters", {{"/dev", {"ttyS0", "ttyS1", "null", "tty"}}}, ComNames},
        {"adapters in number order, only whole tty numbers",
         {{"/dev", {"ttyUSB10", "ttyACM0", "ttyUSB2", "ttyUSB", "ttyUSBx", "ttyUSB1a", "ttyS0"}},
          {"/dev/serial/by-id", {"usb-FTDI_FT232R_A9X-if00-port0", "usb-Arduino_Uno_75-if00"}}},
         Plus(ComNames, {"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0",
                         "/dev/serial/by-id/usb-Arduino_Uno_75-if00",
                         "/dev/serial/by-id/usb-FTDI_FT232R_A9X-if00-port0"})},
        {"no /dev at all", {}, ComNames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ComSelectItems(FakeFolder(c.Folders)), c.Expected);
    }
}

// Matching ignores case and surrounding blanks but nothing else: 0 is the device, 1 the simulation
// and -1 any other text.
TEST(HardSelIndex, NamesTheListEntryOrNone) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Kalomedrix V1.0", 0},
        {"Simulation", 1},
        {" simulation ", 1},
        {"KALOMEDRIX v1.0", 0},
        {"Kalomedrix V2.0", -1},
        {"", -1},
        {"Sim", -1},
        {"Simulation Simulation", -1},
    };
    for (const auto& [text, index] : cases) EXPECT_EQ(HardSelIndex(text), index) << text;
}

// A port not in the list is still shown, a choice of -1 shows no text, and typed texts are read
// back as typed, an unknown hardware text as -1.
TEST(HardwareForm, ShowsTheChoiceAndThePortAsTheyAre) {
    const FakeFolder folder(std::map<std::string, Names>{{"/dev", {"ttyUSB0"}}});
    HardwareForm form;
    form.Fill(SimulationMode, "/dev/ttyUSB7", folder);
    EXPECT_EQ(form.HardSelText, "Simulation");
    EXPECT_EQ(form.ComSelectText, "/dev/ttyUSB7");  // not in the list, shown all the same
    EXPECT_EQ(form.ComSelect, Plus(ComNames, {"/dev/ttyUSB0"}));
    EXPECT_EQ(form.ChosenHardware(), SimulationMode);

    form.Fill(HardwareDevice, "COM1:", folder);
    EXPECT_EQ(form.HardSelText, "Kalomedrix V1.0");
    EXPECT_EQ(form.ChosenHardware(), HardwareDevice);

    form.Fill(-1, "COM1:", folder);
    EXPECT_EQ(form.HardSelText, "");
    form.HardSelText = "Kalomedrix V3";  // typed
    form.ComSelectText = "COM12:";
    EXPECT_EQ(form.ChosenHardware(), -1);
    EXPECT_EQ(form.ChosenPort(), "COM12:");
}

// The dialog as the user closes it: checks what it was shown with, gives back the answer.
class ScriptedChooser final : public HardwareChooser {
public:
    explicit ScriptedChooser(HardwareSelection answer) : Answer(std::move(answer)) {}
    HardwareSelection ChooseHardware(std::int32_t hardwareChoice,
                                     const std::string& comPort) override {
        // Shown counts the calls, and ShownWith keeps the last choice and port passed in.
        ++Shown;
        ShownWith = {hardwareChoice, comPort};
        return Answer;
    }
    HardwareSelection Answer;
    HardwareSelection ShownWith;
    int Shown = 0;
};

// Members are built in declaration order, so the workspace, model and clock exist before the port
// and link that take references to them. Reordering the members would hand those constructors
// objects not yet built.
struct Bench {
    explicit Bench(hardware::DeviceOptions options = {}) : model(std::move(options)) {}
    Workspace ws;
    hardware::DeviceModel model;
    testing::FakeClock clock;
    testing::ModelSerialPort port{model, clock};
    device::DeviceLink link{port, clock, ws.Events};
};

TEST(Button3Click, SimulationShowsNothingAndLeavesThePortClosed) {
    Bench bench;
    bench.ws.HardwareChoice = HardwareDevice;
    bench.ws.ComPort = "COM2:";
    // This earlier open is the one Opens counts; choosing the simulation closes the port without
    // opening it again and sends the model no frame.
    ASSERT_TRUE(bench.port.Open("COM2:"));  // the hardware found before
    ScriptedChooser chooser({SimulationMode, "COM4:"});
    ScriptedPrompts prompts;  // no box

    EXPECT_FALSE(Button3Click(bench.ws, bench.port, bench.link, prompts, chooser));
    EXPECT_EQ(chooser.ShownWith, (HardwareSelection{HardwareDevice, "COM2:"}));
    EXPECT_FALSE(bench.port.IsOpen());
    EXPECT_EQ(bench.port.Opens, 1);
    EXPECT_EQ(bench.ws.HardwareChoice, SimulationMode);
    EXPECT_EQ(bench.ws.ComPort, "COM4:");
    EXPECT_TRUE(bench.model.Frames().empty());
}

TEST(Button3Click, TestsTheChosenHardwareOnThePortAsTyped) {
    struct Case {
        const char* Port;
        int AnswersFrom;
        bool Found;
        int Opens;
    };
    // IdentifyFrom is the open from which the model answers. From 1, one open suffices; from 3, it
    // takes three. From 11, the tenth open is the last, so the device is not found.
    for (const Case c : {Case{"COM12:", 1, true, 1}, Case{"/dev/ttyUSB0", 3, true, 3},
                         Case{"/dev/serial/by-id/usb-x", 11, false, 10}}) {
        SCOPED_TRACE(c.Port);
        hardware::DeviceOptions options;
        options.Fault.IdentifyFrom = c.AnswersFrom;
        Bench bench(options);
        ScriptedChooser chooser({HardwareDevice, c.Port});
        ScriptedPrompts prompts;
        prompts.ExpectMessage(TestCaption, c.Found ? Found : Missing);

        EXPECT_EQ(Button3Click(bench.ws, bench.port, bench.link, prompts, chooser), c.Found);
        // The chooser is first shown the workspace's starting values, the simulation on COM1:.
        EXPECT_EQ(chooser.ShownWith, (HardwareSelection{SimulationMode, "COM1:"}));
        EXPECT_EQ(bench.port.LastName, c.Port);
        // The typed port is kept even when nothing answers on it, while the choice falls back to
        // the simulation.
        EXPECT_EQ(bench.ws.ComPort, c.Port);
        EXPECT_EQ(bench.port.Opens, c.Opens);
        EXPECT_EQ(bench.port.IsOpen(), c.Found);
        EXPECT_EQ(bench.ws.HardwareChoice, c.Found ? HardwareDevice : SimulationMode);
    }
}

TEST(Button3Click, APortInUseGivesBothMessagesAndTheSimulation) {
    Bench bench;
    // CanOpen refusing every name makes the one open attempt fail, with no retries.
    bench.port.CanOpen = [](const std::string&) { return false; };
    ScriptedChooser chooser({HardwareDevice, "COM1:"});
    ScriptedPrompts prompts;
    // The busy-port box comes before the missing-hardware box.
    prompts.ExpectMessage(std::string(PortBusyCaption), std::string(PortBusyMessage))
        .ExpectMessage(TestCaption, Missing);
    EXPECT_FALSE(Button3Click(bench.ws, bench.port, bench.link, prompts, chooser));
    EXPECT_EQ(bench.port.Opens, 1);
    EXPECT_EQ(bench.ws.HardwareChoice, SimulationMode);
}

TEST(Button3Click, AnUnknownHardwareEntryIsReportedAndBecomesTheSimulation) {
    Bench bench;
    bench.ws.HardwareChoice = HardwareDevice;
    ASSERT_TRUE(bench.port.Open("COM1:"));
    // A choice of -1 is what HardSelIndex gives for a hardware text that matches no list entry.
    ScriptedChooser chooser({-1, "COM3:"});
    ScriptedPrompts prompts;
    prompts.ExpectMessage(TestCaption, std::string(UnknownHardwareMessage));
    EXPECT_FALSE(Button3Click(bench.ws, bench.port, bench.link, prompts, chooser));
    EXPECT_EQ(bench.ws.HardwareChoice, SimulationMode);
    EXPECT_EQ(bench.ws.ComPort, "COM3:");
    // The port opened before is closed, and nothing is sent to the model.
    EXPECT_FALSE(bench.port.IsOpen());
    EXPECT_EQ(bench.port.Opens, 1);
    EXPECT_TRUE(bench.model.Frames().empty());
}

TEST(HardwareLineLost, EndsInTheSimulationWithOneMessage) {
    Bench bench;
    bench.ws.HardwareChoice = HardwareDevice;
    ASSERT_TRUE(bench.port.Open("COM1:"));
    // Only one message is scripted, so the second call below must show none.
    ScriptedPrompts prompts;
    prompts.ExpectMessage(std::string(PortBusyCaption), std::string(LineLostMessage));
    HardwareLineLost(bench.ws, bench.port, prompts);
    EXPECT_FALSE(bench.port.IsOpen());
    EXPECT_EQ(bench.ws.HardwareChoice, SimulationMode);
    HardwareLineLost(bench.ws, bench.port, prompts);  // told once
}

}  // namespace
}  // namespace kmx::engine
