// The built-in messages and titles.
#include "app/report/catalogue.h"

#include "machine/firmware_ids.h"

#include <array>

namespace {

constexpr auto kAccessProhibited = [] {
    constexpr std::string_view kHead =
        "Access prohibited. (Need provide secure mechanism to work for it, EBX='";
    constexpr std::string_view kTail = "')'";
    std::array<char, kHead.size() + kInterfaceSignatureText.size() + kTail.size() + 1> text{};
    size_t length = 0;
    for (const std::string_view piece : {kHead, kInterfaceSignatureText, kTail})
        for (const char c : piece)
            text[length++] = c;
    return text;
}();

// Six messages share this section, and so any replacement in it.
constexpr const char* kBareKey = "MESSAGE_";

#define KEYED(id) id, #id

constexpr MessageRecord kMessages[kMessageCount] = {
    {KEYED(MESSAGE_OPEN_FILE_FAILED), "Open file failed."},
    {KEYED(MESSAGE_INVALID_COMMAND), "Invalid command."},
    {KEYED(MESSAGE_KOVRA), "KOVRA failed."},
    {KEYED(MESSAGE_SEEK_FAILED), "Seek file failed."},
    {KEYED(MESSAGE_READ_FAILED), "Read file failed."},
    {KEYED(MESSAGE_ALLOC_PHY_MEM_FAILED), "Allocate Physical Memory failed."},
    {KEYED(MESSAGE_WRITE_PHY_MEM_FAILED), "Write Physical Meory failed"},
    {KEYED(MESSAGE_READ_PHY_MEM_FAILED), "Read Physical Meory failed"},
    {KEYED(MESSAGE_NOT_SUPPORTED_ARGUMENT), "Not supported argument on current platform."},
    {KEYED(MESSAGE_ALLOC_MEM_FAILED), "Allocate Memory failed."},
    {KEYED(MESSAGE_KOVRA_NOT_SUPPORTED), "KOVRA function is not supported."},
    {KEYED(MESSAGE_CHECKSUM_ERROR), "Checksum error."},
    {KEYED(MESSAGE_INCORRECT_PASSWORD), "Incorrect password."},
    {KEYED(MESSAGE_NULL_ARGUMENT), "Can't accept NULL argument."},
    {MESSAGE_UNUSED_1, kBareKey, ""},
    {MESSAGE_UNUSED_2, kBareKey, ""},
    {KEYED(MESSAGE_PURE_DOS), "Please run 'K4RKVT-D.exe' in pure DOS environment!"},
    {KEYED(MESSAGE_SHOW_HELP), "Please use -h to show help."},
    {KEYED(MESSAGE_FIRST_ARGUMENT), "File name or variable name must put as first argument."},
    {KEYED(MESSAGE_VARIABLE_GUID), "Variable GUID format is incorrect."},
    {KEYED(MESSAGE_WRITEHDRFILE_ONLY), "-writehdrfile only supported in one package mode."},
    {KEYED(MESSAGE_ERROR_OUT), "error.out cannot create."},
    {KEYED(MESSAGE_INIT_RESERVE_MEMORY), "Init reserve memory."},
    {KEYED(MESSAGE_DEVICE_FILE), "Cannot open device file."},
    {KEYED(MESSAGE_RSD_PTR), "RSD PTR not found."},
    {KEYED(MESSAGE_FACP), "FACP not found."},
    {KEYED(MESSAGE_SMI_CMD), "SMI Cmd not found."},
    {KEYED(MESSAGE_CANNOT_SUPPORT_THIS_VERSION),
     "Update failed! Current system cannot support this version of flash utility."},
    {KEYED(MESSAGE_UPDRIX_VERSION), "K4RKVT version cannot be used on this platfrom."},
    {KEYED(MESSAGE_REBOOT_NOT_SUPPORT), "ShutDown/Reboot not support."},
    {KEYED(MESSAGE_MULTI_FD), "No match file in Multi-FD."},
    {KEYED(MESSAGE_SINGLE_PACKAGE_EXTRACT), "Extracting the image in single package failed."},
    {KEYED(MESSAGE_INVALID_PACKAGE), "Invalid Package."},
    {KEYED(MESSAGE_PREPARE_SECURE_INI), "Prepare secure ini fail."},
    {KEYED(MESSAGE_SINGLE_PACKAGE_SAVE_FILE_FAILED), "Save file failed (single package)."},
    {KEYED(MESSAGE_SINGLE_PACKAGE_HDR_FAILED), "The BIOS in package is not a HDR BIOS."},
    {MESSAGE_RBU_IMAGE_CHECKSUM, kBareKey, "RBU image checksum fail."},
    {KEYED(MESSAGE_RBU_BIOS_CHECKSUM), "RBU BIOS checksum fail."},
    {KEYED(MESSAGE_SIG_NOT_FOUND), "Signature not found."},
    {MESSAGE_KOVRA_10H_NOT_SUPPORTED, kBareKey, "KOVRA 10H is not supported."},
    {KEYED(MESSAGE_NOT_ALLOW_FLASH), "Not allow flash."},
    {KEYED(MESSAGE_EFI_DRIVER_VERSION),
     "The secure BIOS is signed by older version of security flashD."},
    {KEYED(MESSAGE_INVALID_KOVRA_OUTPUT), "Invalid KOVRA output data."},
    {KEYED(MESSAGE_CHECKING_CONDITIONAL_FAILED),
     "Error occur when BIOS checking conditional data."},
    {KEYED(MESSAGE_DIFF_TYPE_BIOS_1), "Please update to the same type of BIOS (v1.x)."},
    {KEYED(MESSAGE_SECURE_FLASH_DENY), "Not allow to flash secure BIOS on current platform."},
    {KEYED(MESSAGE_DIFF_TYPE_BIOS_2), "Please update to the same type of BIOS (v2.x)"},
    {KEYED(MESSAGE_VAR_LEN_ERROR), "Variable length error."},
    {KEYED(MESSAGE_UNSPPORTED_ABCT_BIOS),
     "System BIOS did not support ABCT BIOS structure and Profile region cannot be updated."},
    {KEYED(MESSAGE_PROTECTED_REGION_NOT_FOUND), "Input protected region type not found."},
    {KEYED(MESSAGE_PLATFORM_MAP_NOT_FOUND), "Platform MAP not found."},
    {KEYED(MESSAGE_AREA_CANNOT_UPDATE), "This area cannot update."},
    {KEYED(MESSAGE_UPDATE_BIOS_ADDR_ERR),
     "UpdateAddress = %X, RomBase Address = %X\n"
     "       Physical address must equal or higher than BIOS base address."},
    {KEYED(MESSAGE_FLASH_TABLE_SIZE), "FLASH_TABLE_SIZE out of bound."},
    {KEYED(MESSAGE_CANNOT_GET_FLASH_PART_INFO), "Cannot get flash part information."},
    {KEYED(MESSAGE_SIZE_DOES_NOT_MATCH), "Size does not match."},
    {KEYED(MESSAGE_NONSUPPORT_ABCT),
     "System BIOS did not support ABCT BIOS structure and Profile region cannot be updated."},
    {KEYED(MESSAGE_NONSUPPORT_VELMORAK4R),
     "System BIOS is not VelmoraK4R and Profile region cannot be updated."},
    {KEYED(MESSAGE_NOT_DESCRIBED_DESCRIPTOR_TABLE),
     "The region is not described in descriptor Table.", SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_CURRENT_REGION), "Current region not found."},
    {KEYED(MESSAGE_NEW_REGION), "New region not found."},
    {KEYED(MESSAGE_CURRENT_REGION_ACCESS_DISABLE),
     "Current BIOS region does not have full access rights.", SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_NEW_REGION_ACCESS_DISABLE), "New BIOS region does not have full access rights.",
     SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_CURRENT_ME_REGION), "Current ME region not found."},
    {KEYED(MESSAGE_NEW_ME_REGION), "New ME region not found."},
    {KEYED(MESSAGE_FILE_DISMATCH_PLATFORM), "The ROM file does not match this platform."},
    {KEYED(MESSAGE_SAME_ID), "Same ID."},
    {KEYED(MESSAGE_NEW_PLATFORM_ID), "New platform ID not found.", SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_NEW_BIOS_VERSION), "New BIOS version not found."},
    {KEYED(MESSAGE_MODEL_INFO), "New image file did not have model information."},
    {KEYED(MESSAGE_UNICODE_VERSION), "New ROM BIOS version not Unicode."},
    {KEYED(MESSAGE_CURRENT_ROM_BIOS_VERSION_INVALID), "Current ROM BIOS version invalid."},
    {KEYED(MESSAGE_GUID_ARG_FORMAT_INCORRECT), "GUID argument format incorrect."},
    {KEYED(MESSAGE_READ_ROM_FAILED), "Read ROM failed."},
    {KEYED(MESSAGE_VAR_DATA_LENGTH), "Input variable data length must smaller than %X."},
    {KEYED(MESSAGE_EC_SIZE_IS_LARGER), "EC size is larger than buffer size."},
    {KEYED(MESSAGE_ROM_SIZE_INCORRECT), "This ROM file size is incorrect.\n"
                                        "     File size: %X     Current BIOS size: %x."},
    {KEYED(MESSAGE_IGNITION_SKU_ME),
     "Please make sure your file is Ignition SKU ME and the size matches."},
    {KEYED(MESSAGE_CANT_CHECK_BIOS_VERSION), "Cannot check BIOS version."},
    {KEYED(MESSAGE_ROM_NOT_UNICODE), "New ROM BIOS version not Unicode."},
    {KEYED(MESSAGE_GET_REGION_MAP_FAILED), "Get region map failed."},
    {KEYED(MESSAGE_REGION_R_W_RIGHTS), "The region does not have R/W rights."},
    {KEYED(MESSAGE_REGION_MAP_NOT_MATCH), "Region map does not match."},
    {KEYED(MESSAGE_USE_DESCRIPTOR_COMMAND),
     "Please use descriptor command to update each region.\n"
     "For example: K4RKVT <filename> /Desc /GBE /ME /BIOS /All."},
    {KEYED(MESSAGE_IMAGE_NOT_SUPPORT_UTILITY),
     "The new image file does not support flash utility."},
    {KEYED(MESSAGE_INTEGRITY_CHECK_FAILED),
     "Integrity check failed - The image file is corrupted."},
    {KEYED(MESSAGE_LARGER_PROFILE_BIN_FILE),
     "Size of Profile binary file is larger than Profile region size."},
    {KEYED(MESSAGE_NOT_HDR_BIOS), "The BIOS in package is not a HDR BIOS."},
    {KEYED(MESSAGE_SKIP_SECURE_BOOT_PROTECTION_CHECK),
     "Flash process will be terminated!\n"
     "Current platform supports secure boot feature,\n"
     "it must provide NV storage location by KOVRA interface.\n"
     "Please contact OEM BIOS engineer to add the feature.\n"
     "Without this KOVRA interface,\n"
     "the authenticate variables will be modified or cleared by flash process.\n"
     "If you understand the risk and still want to flash.\n"
     "You can use following command or platform.ini settings to ignore this error.\n"
     "Command:\n"
     "\t-skipsbp\n"
     "platform.ini:\n"
     "\t[EngineeringErrorDisable]\n"
     "\tSkipSecureBootProtectionCheck=1\n"},
    {KEYED(MESSAGE_EC_FILE_SIZE_ERROR), "Ec file size input error."},
    {KEYED(MESSAGE_EC_FILE_LARGER), "This EC file is larger than EC ROM part."},
    {KEYED(MESSAGE_SECURE_FLASH_INTERFACE),
     "Some error occur during calling secure flash interface."},
    {KEYED(MESSAGE_DIGITAL_SIGNATURE_FAILED), "ROM file digital signature failed authentication."},
    {KEYED(MESSAGE_SECURE_UPDATE), "Secure update failed."},
    {KEYED(MESSAGE_EC_UPDATE_FAIL), "EC Update Fail."},
    {KEYED(MESSAGE_FILE_NAME), "Please enter the file name."},
    {KEYED(MESSAGE_READ_EC_FAIL), "Read EC fail."},
    {KEYED(MESSAGE_REGION_MAP_NOT_FOUND), "Region MAP not found"},
    {KEYED(MESSAGE_UPDATE_DATA_FAILED), "Update data failed"},
    {KEYED(MESSAGE_PLATFORM_VERSION), "Platform version not found"},
    {KEYED(MESSAGE_REGION_MOVE_FAILED), "Region move failed"},
    {KEYED(MESSAGE_LOCK_MOUSE_KEYBOARD), "Lock mouse and keyboard error"},
    {KEYED(MESSAGE_IS_NOT_SECUREIMAGE),
     "It only supports to flash secure BIOS on current platform.\n"
     "The image to be updated is not a secure BIOS.\n"},
    {KEYED(MESSAGE_SMI_OEMODMCUSTOM2_1), "Call SMI_OemOdmCustom2 before write process fail"},
    {KEYED(MESSAGE_INVALID_PFAT_IMAGE), "PFAT image NOT valid"},
    {KEYED(MESSAGE_PFAT_INTERFACE), "PFAT interface error"},
    {KEYED(MESSAGE_PFAT_WRITE), "PFAT write error"},
    {KEYED(MESSAGE_EXTRA_DATA_COMMUNCATION), "Extra Data communcation error in SMI"},
    {KEYED(MESSAGE_PFAT_UPDATE), "PFAT update failed"},
    {KEYED(MESSAGE_SMI_OEMODMCUSTOM2_2), "Call SMI_Customization2 after write function fail"},
    {KEYED(MESSAGE_BAD_VAR_NAME), "Bad variable name"},
    {KEYED(MESSAGE_BAD_VAR_DATA), "Bad variable data"},
    {KEYED(MESSAGE_AC_TIP_1),
     "Do Not Remove the AC Power and Turn Off Computer During BIOS Flashing", SHOW_AS_INFORMATION,
     TITLE_INFORMATION},
    {KEYED(MESSAGE_AC_TIP_2), "Please do not remove the AC power", SHOW_AS_INFORMATION,
     TITLE_INFORMATION},
    {KEYED(MESSAGE_HDCP_FILE_NAME), "Bad HDCP file name"},
    {KEYED(MESSAGE_ERASE_FAILED), "Erase failed"},
    {KEYED(MESSAGE_ZERO_FILE_SIZE), "File size is 0"},
    {KEYED(MESSAGE_NOT_SUPPORT_SECURE_FLASH), "Current BIOS does not support Secure Flash"},
    {KEYED(MESSAGE_UPDATE_ADDRESS_ZERO), "Update Address is 0"},
    {KEYED(MESSAGE_UPDATE_ADDRESS_MUST_HIGHER), "Update Address must higher than 0xFFF00000"},
    {KEYED(MESSAGE_BLOCK_SIZE_ALIGNMENT_FILE), "File size must be block size alignment"},
    {KEYED(MESSAGE_FILE_OFFSET_IS_BIGGER), "File offest is bigger than file size"},
    {KEYED(MESSAGE_FILE_OFFSET_SIZE_IS_BIGGER), "File offest + size is bigger than file size"},
    {KEYED(MESSAGE_SECTOR_SIZE_ALIGNMENT_FILE), "File size must be sector size alignment"},
    {KEYED(MESSAGE_MAY_NOT_HAVE_EC), "File may not have EC rom"},
    {MESSAGE_ABOUT_TO_REPLACE_BIOS, kBareKey, "About to replace %s - %s BIOS", SHOW_AS_INFORMATION,
     TITLE_INFORMATION},
    {MESSAGE_ABOUT_TO_REPLACE_SYSTEM, kBareKey, "About to replace Kesh System", SHOW_AS_INFORMATION,
     TITLE_INFORMATION},
    {KEYED(MESSAGE_VERSION_FORMAT), "Check version format failed."},
    {KEYED(MESSAGE_CANCELL_UPDATE), "BIOS update cancelled by user\n"
                                    "Press any key to exit"},
    {KEYED(MESSAGE_SAME_IMAGE), "Flash contents already the same\r\n"
                                "Upgrade will have no effect."},
    {KEYED(MESSAGE_SOMETHING_ERROR), "Something error"},
    {KEYED(MESSAGE_LATEST_VERSION), "Your BIOS is already the latest"},
    {KEYED(MESSAGE_VARIABLE_BUFFER_SIZE),
     "Data size must be less than 0x%X bytes. This file is 0x%X"},
    {KEYED(MESSAGE_TYPE_0_SHOW_MESSAGE_1), "Two bios addresses are not same"},
    {KEYED(MESSAGE_TYPE_0_SHOW_MESSAGE_2), "New bios size is smaller then current bios size"},
    {KEYED(MESSAGE_TYPE_0_SHOW_MESSAGE_3), "New bios size is bigger then current bios size"},
    {KEYED(MESSAGE_DESP_KOVRA_ACCESS_PROHIBITED), kAccessProhibited.data()},
    {KEYED(MESSAGE_DESP_KOVRA_FUN_NOT_SUPPORTED), "Function not supported."},
    {KEYED(MESSAGE_DESP_KOVRA_OB_LEN_TOO_SMALL), "Output buffer length too small."},
    {KEYED(MESSAGE_DESP_QIVA_VAR_NOT_FOUND), "QIVA: Variable not found."},
    {KEYED(MESSAGE_DESP_QIVA_WRONG_OB_FORMAT), "QIVA: Incorrect Output Buffer format."},
    {KEYED(MESSAGE_DESP_QIVA_OB_CHECKSUM_FAILED), "QIVA: Output buffer checksum failed."},
    {KEYED(MESSAGE_DESP_QIVA_OB_TABLE_REV_UNSUPPORTED), "QIVA: Table revision not supported."},
    {KEYED(MESSAGE_DESP_QIVA_VAR_PART_ACCESS_ERR), "QIVA: Error during variable part access."},
    {KEYED(MESSAGE_DESP_QOVL_PERMISSION_DENY), "QOVL: Permission is denied by user."},
    {KEYED(MESSAGE_DESP_QOVL_UNKNOWN_PLATFORM_ROM_MAP), "QOVL: Unknown platform rom map."},
    {KEYED(MESSAGE_DESP_QOVL_UNKNOWN_FLASH_PART_INFO), "QOVL: Unknown flash part information."},
    {KEYED(MESSAGE_DESP_QOVL_READ_FAIL), "QOVL: Read bios failed.", SHOW_AS_ERROR, TITLE_WARNING},
    {KEYED(MESSAGE_DESP_QOVL_WRITE_FAIL), "QOVL: Write bios failed."},
    {KEYED(MESSAGE_DESP_QOVL_ERASE_FAIL), "QOVL: Erase bios failed."},
    {KEYED(MESSAGE_DESP_QOVL_CAN_NOT_SKIP_MODULE_CHECK), "QOVL: Cannot skip module check."},
    {KEYED(MESSAGE_ME_IS_LOCKED), "ME is locked. The ME region of the saved file is invalid.",
     SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_UUID_DATA_LENGTH_32), "Uuid data length must be 32"},
    {KEYED(MESSAGE_GUID_DATA_LENGTH_8), "GUID data length must be 8"},
    {KEYED(MESSAGE_SN_DATA_LENGTH_10), "Serial number data length must be 10"},
    {KEYED(MESSAGE_OEM_AREA_NOT_FOUND), "OEM data area not found in current BIOS"},
    {KEYED(MESSAGE_SAME_GUID), "                        Compare GUID O.K", SHOW_AS_INFORMATION,
     TITLE_INFORMATION},
    {KEYED(MESSAGE_COMPARE_GUID_FAILED),
     "                        Compare GUID failed.\n"
     "                        Input  : %02X%02X%02X%02X%02X%02X%02X%02X\n"
     "                        Current: %02X%02X%02X%02X%02X%02X%02X%02X\n"},
    {KEYED(MESSAGE_SAME_SN), "                        Compare serial number O.K",
     SHOW_AS_INFORMATION, TITLE_INFORMATION},
    {KEYED(MESSAGE_COMPARE_SN_FAILED),
     "                        Compare serial number failed.\n"
     "                        Input  : %02X%02X%02X%02X%02X%02X%02X%02X%02X%02X\n"
     "                        Current: %02X%02X%02X%02X%02X%02X%02X%02X%02X%02X\n"},
    {KEYED(MESSAGE_SAME_UUID), "                        Compare UUID O.K"},
    {KEYED(MESSAGE_COMPARE_UUID_FAILED),
     "                        Compare UUID failed.\n"
     "                        Input  : "
     "%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X\n"
     "                        Current: "
     "%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X\n"},
    {KEYED(MESSAGE_VERIFY_HDCP_KEY_FAIL), "Verify HDCP key fail"},
    {KEYED(MESSAGE_WRITE_HDCP_KEY_SUCCESS), "Write HDCP key success", SHOW_AS_INFORMATION,
     TITLE_INFORMATION},
    {KEYED(MESSAGE_UUID_WV), "Uuid must use with /WV"},
    {KEYED(MESSAGE_READ_FAIL_BEFORE_WRITE), "Read fail before write. Address: %X"},
    {KEYED(MESSAGE_14H_COMPARE_FAIL), "KOVRA 14h read compare fail after write. Address: %X"},
    {KEYED(MESSAGE_FLASH_BLOCK_SIZE), "Flash size error while write in 15h"},
    {KEYED(MESSAGE_CANNOT_CHECK_MODEL_NAME_EC), "Cannot check model name in only EC file"},
    {KEYED(MESSAGE_STOLEN_MODE), "The system is in stolen mode. BIOS update is aborted."},
    {KEYED(MESSAGE_TIMER_NOT_ENOUGH), "The timer is not enough to program image!\n"
                                      "Client must rendezvous server then update image later."},
    {KEYED(MESSAGE_ANTI_THEFT),
     "The system is currently under  Intel Anti-Theft Technology 4.0 protection.  \n"
     "Please un-enroll the client (Intel AT Service, Computrace LoJack, or PC Theft \n"
     "Defense Service) before perform BIOS update."},
    {KEYED(MESSAGE_ME_FILE_SIZE_ERROR), "ME file size input error"},
    {KEYED(MESSAGE_SPECIAL_FILE_IS_LARGER), "This special file is larger than Rom part"},
    {KEYED(MESSAGE_BLOCK_SIZE_INDEX_ERROR),
     "Bios report block size = 0x%X, data size index = 0x%X"},
    {KEYED(MESSAGE_BLOCK_SIZE_NOT_MATCH),
     "Bios report physical size = 0x%X, data size for write request = 0x%X"},
    {KEYED(MESSAGE_TYPE_NOT_SUPPORT), "Type not support"},
    {KEYED(MESSAGE_INCORRECT_DATA_KOVRA), "Incorrect data KOVRA return"},
    {KEYED(MESSAGE_READ_VARIABLE_ERROR), "Read variable error"},
    {KEYED(MESSAGE_MAPPING_ERROR), "Mapping error"},
    {KEYED(MESSAGE_NO_IMAGE_FILENAME_ERROR), "Please input image filename with argument"},
    {KEYED(MESSAGE_TOOL_MASTER_PASS_IMAGE), "Fail to send image to bios (tool master)"},
    {KEYED(MESSAGE_INFORM_BIOS_WRITE), "Fail to inform BIOS to write ROM"},
    {KEYED(MESSAGE_QUERY_IMAGE_BUFFER), "Fail to query image buffer"},
    {KEYED(MESSAGE_SECURE_BUFFER_TOO_SMALL),
     "The BIOS secure buffer's size is too small for the one required by input image."},
    {KEYED(MESSAGE_ZERO_FLASH_SIZE), "The flash size is zero"},
    {KEYED(MESSAGE_KOVRA_ACCESS_PROHIBITED), "KOVRA function is access-prohibited."},
    {KEYED(MESSAGE_READ_FILE_SUCCESSFULLY), "Read file successfully.", SHOW_AS_PLAIN,
     TITLE_INFORMATION},
    {KEYED(MESSAGE_CANNOT_GET_AC_PLUG_INFO), "Cannot get AC-Plug info.", SHOW_AS_WARNING,
     TITLE_WARNING},
    {KEYED(MESSAGE_CANNOT_GET_DC_PLUG_INFO), "Cannot get DC-Plug info.", SHOW_AS_WARNING,
     TITLE_WARNING},
    {KEYED(MESSAGE_CANNOT_GET_DC_PERCENTAGE_INFO), "Cannot get DC-Percentage info.",
     SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_PAUSE_WARNING), "Please press any key to continue.", SHOW_AS_WARNING,
     TITLE_WARNING},
    {KEYED(MESSAGE_SECURITY_AC_TIP),
     "Please do not remove the AC power. (Test Security AC Warning string)", SHOW_AS_INFORMATION,
     TITLE_INFORMATION},
    {KEYED(MESSAGE_AC_NOT_CONNECT),
     "System requires AC power to avoid an accidental power-off during an update.\n",
     SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_AC_AND_DC_NOT_CONNECT),
     "System requires AC power and a charged battery to avoid an accidental power-off\n"
     "during an update.\n",
     SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_DC_NOT_CONNECT),
     "System requires a charged battery to avoid an accidental power-off during.\n",
     SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_DC_NOT_ENOUGH),
     "System battery life percentage %ActualBatteryLife%%% < battery bound %BatteryBound%%%",
     SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_SECURE_FLASH_NOT_SUPPORT_VIAESP),
     "Platform secure flash not support passing capsule via ESP."},
    {KEYED(MESSAGE_SECURE_FLASH_NOT_SUPPORT_VIAMEMORY),
     "Platform secure flash not support passing capsule via Memory."},
    {KEYED(MESSAGE_WRITE_BUFFER_TO_ESP_FAILED), "Write Buffer to ESP failed."},
    {KEYED(MESSAGE_CONFIRM_DIALOG_CUSTOMIZE_MESSAGE), "", SHOW_AS_WARNING, TITLE_WARNING},
    {KEYED(MESSAGE_EC_DOCK_WARNING), "Get EC part information failed."},
    {KEYED(MESSAGE_BIOS_IMAGE_SIZE_TOO_SMALL), "BIOS image size is too small."},
    {KEYED(MESSAGE_UPDATE_VARIABLE_DB_FAILED), "Update Variable \"db\" failed."},
};

#undef KEYED

constexpr bool IsInNumberOrder()
{
    for (int number = 0; number < kMessageCount; ++number)
        if (kMessages[number].id != number)
            return false;
    return true;
}
static_assert(IsInNumberOrder(), "a message's number is its place in the table");

constexpr const char* kTitles[] = {
    "Warning",
    "Error",
    "Information",
    "Warning (No AC Connected)",
    "Warning (No Battery Connected)",
    "Warning (Battery Too Low)",
};

} // namespace

const MessageRecord* BuiltInMessage(int number)
{
    return number >= 0 && number < kMessageCount ? &kMessages[number] : nullptr;
}

std::string_view BuiltInTitle(uint32_t number)
{
    return number < std::size(kTitles) ? kTitles[number] : "";
}
