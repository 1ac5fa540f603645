// Runs the tool with any command line, under any option filter.
//
// The input is texts with form feeds between them: the arguments, one to a line; the bytes that
// vary the board; the firmware's filter; vendor.opt; VENDOR.ARG; and LIST.TXT, for the options
// that name a file.
#include "sample_pc.h"

#include "app/config/option_parser.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Input input(bytes, size);
    const std::string arguments = input.Text();
    const Bytes variety = TextBytes(input.Text());
    Input board(variety.data(), variety.size());

    SamplePc sample;
    sample.AddOtherFiles();
    sample.Vary(board);
    sample.pc.board.filter = TextBytes(input.Text());
    for (const char* name : {"vendor.opt", "VENDOR.ARG", "LIST.TXT"})
        if (const std::string text = input.Text(); !text.empty())
            sample.disk.WriteText(name, text);
    LoadVendorArgAliases();
    sample.Run(arguments, '\n');
    return 0;
}
