// Runs the tool with any settings and messages, and then prints the whole catalogue.
//
// The input is texts with form feeds between them: platform.ini; msg_eng.ini; the bytes that vary
// the board; and BOARD.INI, for a MULTI_FD rule to choose. There are no arguments, so that every
// section counts.
#include "sample_pc.h"

#include "app/report/boxes.h"
#include "app/report/catalogue.h"

using namespace fuzz;

namespace {

void PrintCatalogue()
{
    for (int number = 0; number < kMessageCount; ++number) {
        const auto id = static_cast<MessageId>(number);
        // Those that the text leaves alone would only cost time.
        if (const MessageRecord* builtIn = BuiltInMessage(number);
            GetMessageText(id) == builtIn->text && GetMessageType(id) == builtIn->type)
            continue;
        ShowMessage(id, " (%d)", number);
        ShowMessageWithValues(id, {1, UINT32_MAX});
        ShowMessageWithPrefix(id);
    }
    ShowAcRequiredMessage();
    ShowAcDcRequiredMessage();
    ShowDcRequiredMessage();
    ShowBatteryBelowBoundMessage(20, 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Input input(bytes, size);
    SamplePc sample;
    sample.AddOtherFiles();
    sample.disk.WriteText("platform.ini", input.Text());
    sample.disk.WriteText("command.ini", "[FDFile]\r\nFileName=NEW.FD\r\n");
    const std::string messages = input.Text();
    if (!messages.empty())
        sample.disk.WriteText("msg_eng.ini", messages);
    const Bytes variety = TextBytes(input.Text());
    Input board(variety.data(), variety.size());
    sample.Vary(board);
    sample.disk.WriteText("BOARD.INI", input.Text());

    sample.Run("");
    if (!messages.empty())
        PrintCatalogue();
    return 0;
}
