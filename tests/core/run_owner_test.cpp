#include "app/core/run_owner.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <optional>

using namespace vq;

// A run is live while its object lives and its process is the one that started it; another
// process is judged by its id and start time.
TEST(RunOwnerTest, TellsLiveRunsFromEndedOnes) {
    QString ended;
    {
        const LiveRun run;
        EXPECT_TRUE(run_owner_alive(run.owner()));
        ended = run.owner();
    }
    EXPECT_FALSE(run_owner_alive(ended));

    QProcess other;
    other.start("sleep", {"60"});
    ASSERT_TRUE(other.waitForStarted());
    const QString pid = QString::number(other.processId());
    EXPECT_TRUE(run_owner_alive(pid + ":-:run"));
    // The same id with another start time is a later process that reused it.
    EXPECT_FALSE(run_owner_alive(pid + ":1:run"));
    other.kill();
    other.waitForFinished();
    EXPECT_FALSE(run_owner_alive(pid + ":-:run"));
    for (const char* unreadable : {"", "x:1:run", "12", "0:-:run"})
        EXPECT_FALSE(run_owner_alive(unreadable)) << unreadable;
}
