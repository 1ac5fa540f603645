// A fixture for unit tests: a fresh simulated PC behind machine.h, in the test's own process.
//
//     TEST_F(FlashTest, GivesUpAfterFiveTries)
//     {
//         Boot("fail = 0x14, 0x24, 1, 0");
//         EXPECT_FALSE(ReadFirstBlock());
//         EXPECT_EQ(Trace().Count(0x14), 5u);
//         EXPECT_THAT(screen, HasSubstr("(14h)"));
//     }
#pragma once

#include "sim/process.h"
#include "support/board.h"

namespace support {

class PcTest : public testing::Test {
protected:
    // The PC is running from here on, so a test that needs no keys need not call Boot.
    PcTest() { Boot(); }
    ~PcTest() override;

    // Starts afresh from the board's files, with further keys for this start only.
    // Fails the test if the PC before it leaked conventional memory.
    sim::Pc& Boot(std::string_view keys = "");

    static sim::Pc& pc() { return sim::CurrentPc(); }
    static void Type(std::string_view keys) { pc().keyboard.Type(keys); }
    // The calls since Boot, with the clock as it stands now.
    SmiTrace Trace() const;

    Board board;
    // Boot reads these two.
    bool terminal = false;
    std::string programFile;

    // Since Boot: the screen's output in UTF-8, every port access, and how the run ended.
    // A restart or a power-off ends no test: the call that caused it returns.
    std::string screen;
    std::vector<sim::PortAccess> portAccesses;
    std::optional<sim::Ending> ending;

private:
    void Shutdown();

    bool running_ = false;
};

} // namespace support

namespace sim {

std::ostream& operator<<(std::ostream& stream, const PortAccess& access);

} // namespace sim
