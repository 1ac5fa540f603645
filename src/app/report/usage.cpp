// The help text, in pages.
#include "app/report/usage.h"

#include "app/report/console.h"
#include "app/report/log.h"

namespace {

constexpr int kHeaderLines = 6;
constexpr int kPageLines = 23;
constexpr const char* kContactAddress = "support@velmora.example";

struct UsageEntry {
    const char* text;
    int lines = 1; // what the pager counts for it
};

// One literal for each line on the screen.
// clang-format off
constexpr UsageEntry kUsage[] = {
    {"-?, H             This flash utility help"},
    {"-AB               Check battery life percent\n"
     "                          (only use when AC not plugged-in and with -AC)", 2},
    {"-AC               Do not check AC power plug-in"},
    {"-ACB              Check AC plug-in & battery percentage"},
    {"-ALL              Flash all"},
    {"-B                Flash PEI volume"},
    {"-BEEP             On flashing beep"},
    {"-BEEP:Frequency   On flashing beep with the frequency"},
    {"-BIOS             Flash BIOS region"},
    {"-C                Clear CMOS"},
    {"-CM               Clear CMOS After flash complete"},
    {"-CM:Filename      Flash Calpella Ignition ME with OEM rule"},
    {"-CMS:Filename     Flash Calpella Ignition ME without check version"},
    {"-CR               Read CMOS"},
    {"-CW               Write CMOS"},
    {"-DAM              Disable show the message of do not remove AC"},
    {"-DC               Disable comparsion in normal flash process"},
    {"-Desc             Flash DESC region"},
    {"-DI               Disable ID display"},
    {"-E                Flash EC"},
    {"-E:Offset(Hex), Size(Hex), Address(Hex)\n"
     "                          Update fix size from file offset to physical address", 2},
    {"-EC               Flash EC (by applicaion)"},
    {"-ECB              Flash EC (by applicaion) with BIOS (by KOVRA)"},
    {"-ECP              Flash EC with percentage(by applicaion)"},
    {"-EC:String        Flash EC (by applicaion) and BIOS (by KOVRA)"},
    {"-ECBP             Flash EC (by applicaion) with BIOS (by KOVRA)\n"
     "                          with percentage"},
    {"-ECC              Compare EC before flash"},
    {"-ECV              Verify EC after flash"},
    {"-ECR              Read Non-share EC"},
    {"-EDT#@:\"VALUE\"    # : The type ID. Value 4 ~ C.\n"
     "                          @ : The data format. Value F, S, W, DW.\n"
     "                              (F for file, S for string, W for word value,\n"
     "                               DW for double word value.)\n"
     "                          Example: \n"
     "                              Update type 4 data, the source is file.\n"
     "                              And update type 5 data, the source is string.\n"
     "                                  -edt4f:logo.jpg -edt5s:\"Input string.\"\n"
     "                              Update a type 9 data, the source is WORD.\n"
     "                                  -edt9w:\"0x1234\"\n"
     "                              Update a type C data, the source is DWORD.\n"
     "                                  -edtcdw:\"0x12345678\"", 12},
    {"-EP               Pause while error occurred", 2},
    {"-FD               Flash DXE"},
    {"-FE               Flash EC"},
    {"-FILE:Filename    Before Flash to erase variable from file"},
    {"-FL               Flash logo"},
    {"-FM               Flash CPU Microcode"},
    {"-FN               Flash OEM NVS"},
    {"-FP               Flash password"},
    {"-FT:Value         Flash OEM special type"},
    {"-FV               Flash Variable"},
    {"-G                Save current BIOS to file (from KOVRA)"},
    {"-GbE              Flash GbE region"},
    {"-GU:String        Compare GUID with current BIOS"},
    {"-IV               Show tool and bios support KOVRA version"},
    {"-I:Path           Setup the folder includes platform.ini"},
    {"-LF               Load Fd file by another floppy disk"},
    {"-LG:GUID          Input GUID (For vaiable access or other features\n"
     "                          which need to input GUID)", 2},
    {"-ME               Flash ME region"},
    {"-N                Do not reboot after flash"},
    {"-NV               Flash NV Storage."},
    {"-O                Save current BIOS to file. "},
    {"-P                Flash DXE. "},
    {"-PBI:Type(Hex)    Flash BIOS protect region.\n"
     "                          Type is the protected region type.", 2},
    {"-PDR              Flash platform data region region"},
    {"-PI               Dump BVDT protection MAP"},
    {"-PMCA:ModelName   Used to check Platform model name"},
    {"-PMCAF:FileName   Used to check Platform model name"},
    {"-PN               Flash non-SPI flash part"},
    {"-PQ               Query ROM protection MAP in current ROM"},
    {"-PR               Query region MAP in current ROM"},
    {"-PS               Flash SPI flash part"},
    {"-Q                Quiet Mode"},
    {"-R                Reboot after flash"},
    {"-RA               Preserve all SMBIOS Structure. "},
    {"-REBOOT           Reboot after flash."},
    {"-RH               Read HDCP key"},
    {"-RT:Times,Delay   After SMI error, retry how many times and delay how\n"
     "                          many milliseconds between each retry attempt.", 2},
    {"-RV               Read variable. "},
    {"-RVA              Preserve Variable Region. "},
    {"-Rx               Preserve Typex SMBIOS Structure. "},
    {"-S                Shutdown after flash"},
    {"-SB               Get and Display New Bios ID."},
    {"-SC               Display Current Bios ID."},
    {"-SDT              Show BIOS Build Date and Time. "},
    {"-SPN              Flash NV Storage Area."},
    {"-SPO              Flash OEM Data Area."},
    {"-SPV              Flash Variable Area."},
    {"-SP:Type(Hex)     Flash TypeXX Area"},
    {"-SSB              Skip Secure Boot Protect NV region."},
    {"-SE:String        Compare serial number with current BIOS"},
    {"-U                Show confirm message"},
    {"-UU:String        Compare UUID with current BIOS"},
    {"-V                Verify file integrity"},
    {"-VRT:Times        After verify error, retry how many times"},
    {"-WH:Filename      Write HDCP key"},
    {"-Z                Show the AP help list"},
};
// clang-format on

} // namespace

void DisplayUsage()
{
    const LogScope log("DisplayUsage");
    FlushStdStreams();
    ShowUsageHeader();

    int linesOnPage = kHeaderLines;
    for (const UsageEntry& entry : kUsage) {
        if (linesOnPage + entry.lines > kPageLines) {
            WaitAnyKey("\n Press a key to continue");
            linesOnPage = 0;
        }
        Print("\n        %s", entry.text);
        linesOnPage += entry.lines;
    }
    Print("\n\nIf you found any bugs for feedback, please mail to %s. Thanks.\n", kContactAddress);
}
