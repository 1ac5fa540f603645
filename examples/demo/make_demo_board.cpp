// Writes the demo's board, and a newer image for it, into the current folder.
#include "support/images.h"

#include <filesystem>
#include <fstream>

using namespace support;

namespace {

constexpr size_t kPartSize = 512_KB;
constexpr size_t kSerialOffset = 0x20100;
constexpr std::string_view kSerial = "SN-0042-DEMO";

void Write(const std::string& path, const Bytes& data)
{
    std::ofstream file;
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file.open(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), std::ssize(data));
    file.close();
}

} // namespace

int main()
{
    std::filesystem::create_directories("board");
    Write("board/flash.bin", Patched(MakeRom({.version = "1.00", .size = kPartSize}), kSerialOffset,
                                     TextBytes(kSerial)));
    Write("board/board.ini",
          TextBytes("# The serial number, which an update must keep.\nprivate = " +
                    std::to_string(kSerialOffset) + ", " + std::to_string(kSerial.size()) + "\n"));
    Write("NEW.FD", MakeRom({.version = "1.01", .size = kPartSize}));
}
