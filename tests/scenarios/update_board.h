// A board of four 64 KB blocks with a newer image on its disk, and the two ways a run may end.
#pragma once

#include "support/board.h"

namespace support {

using Arguments = std::vector<std::string>;

constexpr uint32_t kPartSize = 256_KB;

// The exit statuses that platform.ini may change.
constexpr int kFailed = 1;
constexpr int kFileNotFound = 3;
constexpr int kErrorBeforeFlash = 4;
constexpr int kWriteRomFail = 5;
constexpr int kCancelled = 35;

constexpr uint32_t At(size_t offset)
{
    return FlashAddress(kPartSize, offset);
}

struct Span {
    uint32_t offset;
    uint32_t size;
};

// `bytes`, but with the spans as `source` has them.
inline Bytes With(Bytes bytes, const Bytes& source, const std::vector<Span>& spans)
{
    for (const Span& span : spans)
        Patch(bytes, span.offset, Cut(source, span.offset, span.size));
    return bytes;
}

class UpdateBoard : public Board {
public:
    using Board::Board;

    RunResult Update(Arguments options = {}, std::string typed = "") const
    {
        disk.Write("NEW.FD", image);
        options.insert(options.begin(), "NEW.FD");
        return Run(options, {.input = std::move(typed)});
    }

    void Settings(std::string_view text) const { disk.WriteText("platform.ini", text); }

    void ExpectUpdated(const RunResult& run, const Bytes& flash) const
    {
        EXPECT_EQ(run.trace.how, "restart") << run;
        EXPECT_THAT(Flash(), SameBytes(flash));
    }

    void ExpectRefused(const RunResult& run, std::string_view message, int status) const
    {
        EXPECT_TRUE(run.Says(message)) << message << '\n' << run;
        EXPECT_EQ(run.status, status) << run;
        EXPECT_EQ(run.trace.how, "exit");
        EXPECT_EQ(run.trace.Count(0x15), 0u);
        EXPECT_THAT(Flash(), SameBytes(OldFlash()));
    }

    Bytes image = MakeRom({.version = "1.01"});
};

} // namespace support
