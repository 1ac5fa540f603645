// A fixture for the one-shot actions, none of which may write to the flash or restart the machine.
#pragma once

#include "support/board.h"

class ActionTest : public testing::Test {
protected:
    using Arguments = std::vector<std::string>;

    support::RunResult Succeeds(const Arguments& arguments, support::RunOptions options = {})
    {
        return Act(arguments, 0, std::move(options));
    }

    support::RunResult Fails(const Arguments& arguments, std::string_view message,
                             support::RunOptions options = {})
    {
        const support::RunResult run = Act(arguments, 1, std::move(options));
        EXPECT_TRUE(run.Says(message)) << message << '\n' << run;
        return run;
    }

    // A file of that name opens, and no byte fits into it.
    void MakeFullFile(std::string_view name) const
    {
        std::filesystem::create_symlink("/dev/full", board.disk.Path(name));
    }

    support::Board board;

private:
    support::RunResult Act(const Arguments& arguments, int status, support::RunOptions options)
    {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const support::RunResult run = board.Run(arguments, std::move(options));
        EXPECT_EQ(run.status, status) << run;
        EXPECT_EQ(run.trace.how, "exit") << run;
        EXPECT_EQ(run.trace.Count(0x15), 0U) << run;
        EXPECT_TRUE(board.FlashUnchanged()) << run;
        return run;
    }
};
