// Framed boxes and coloured bands.
#include "app/report/boxes.h"

#include "app/report/console.h"
#include "app/report/messages.h"
#include "lib/runtime.h"

namespace {

// Code page 437
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

constexpr size_t kInteriorWidth = kScreenWidth - 2;
constexpr size_t kCaptionPosition = 37;
constexpr int kBandRows = 5;

constexpr std::string_view kErrorCaption = " ERROR ";
constexpr std::string_view kNotPerformed = "Rom update not performed.";
constexpr std::string_view kPressAnyKey = "press any key to exit.";

enum KeyWait { NO_KEY_WAIT, WAIT_FOR_KEY };

// A row has no line end: it fills the screen's width, and the console wraps.
void PrintRow(char left, std::string_view text, char fill, char right)
{
    std::string interior(text);
    interior.resize(kInteriorWidth, fill);
    Print("%c%s%c", left, interior.c_str(), right);
}

void ShowBox(std::string_view caption, std::initializer_list<std::string_view> rows, KeyWait wait)
{
    SetBoxColor(true, static_cast<int>(rows.size()) + 2);
    FlushStdStreams();
    PrintRow(kTopLeft, std::string(kCaptionPosition, kHorizontal).append(caption), kHorizontal,
             kTopRight);
    for (const std::string_view row : rows)
        PrintRow(kVertical, row, ' ', kVertical);
    PrintRow(kBottomLeft, "", kHorizontal, kBottomRight);
    FlushStdStreams();
    if (wait == WAIT_FOR_KEY)
        LibGetch();
    SetBoxColor(false);
}

void ShowRefusalBox(std::string_view reason)
{
    ShowBox(kErrorCaption, {reason, "", kNotPerformed, kPressAnyKey}, WAIT_FOR_KEY);
}

// The name gives way where the row would not fit.
std::string RowWithName(std::string_view before, std::string_view name, std::string_view after)
{
    const size_t room = kInteriorWidth - before.size() - after.size();
    return std::string(before).append(name.substr(0, room)).append(after);
}

void ShowInBand(MessageId id, std::initializer_list<MessageField> fields = {})
{
    SetBoxColor(true, kBandRows);
    LibPrintf("\n");
    ShowMessageWithFields(id, fields);
    LibPrintf("\n");
    SetBoxColor(false);
}

} // namespace

void ShowModelMismatchBox(std::string_view newModel, std::string_view currentModel)
{
    ShowBox(kErrorCaption,
            {RowWithName("Cannot use a \"", newModel, "\" BIOS"),
             RowWithName("In a \"", currentModel, "\""), "", kNotPerformed, kPressAnyKey},
            NO_KEY_WAIT);
}

void ShowAcAdapterErrorBox()
{
    ShowRefusalBox("An External power adapter must be connected.");
}

void ShowBatteryMissingBox()
{
    ShowRefusalBox("Battery must be installed.");
}

void ShowBatteryCapacityBox()
{
    ShowRefusalBox("Battery capacity too low.");
}

void ShowAcDcRequiredBox()
{
    ShowBox(kErrorCaption,
            {"", "                         System must plug-in AC cord",
             "                and DC capacity should over 20% during flash BIOS", ""},
            NO_KEY_WAIT);
}

void ShowBatteryTooLowBox()
{
    ShowBox("",
            {"                       Warning: Battery Too Low",
             "System requires AC power and a charged battery to avoid an accidental poweroff",
             "during an update. Connect the AC adapter and make sure a charged battery is in",
             "the computer."},
            NO_KEY_WAIT);
}

void ShowAcAdapterErrorBoxOem()
{
    ShowAcDcRequiredBox();
}

void ShowBatteryMissingBoxOem()
{
    ShowAcDcRequiredBox();
}

void ShowBatteryCapacityBoxOem()
{
    ShowAcDcRequiredBox();
}

void ShowAcRequiredMessage()
{
    ShowInBand(MESSAGE_AC_NOT_CONNECT);
}

void ShowAcDcRequiredMessage()
{
    ShowInBand(MESSAGE_AC_AND_DC_NOT_CONNECT);
}

void ShowDcRequiredMessage()
{
    ShowInBand(MESSAGE_DC_NOT_CONNECT);
}

void ShowBatteryBelowBoundMessage(uint8_t bound, uint8_t life)
{
    ShowInBand(MESSAGE_DC_NOT_ENOUGH, {{"%BatteryBound%", bound}, {"%ActualBatteryLife%", life}});
}
