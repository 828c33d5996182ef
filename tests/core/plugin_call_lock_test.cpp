// The lock around plug-in calls: one thread at a time (the holder may take it
// again), a thread ended inside a call leaves it to the next, and a thread
// whose calls give way stops waiting once its signal is set, without the lock.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "core/plugin_library.h"

namespace {

// Far beyond what a thread of these tests takes: a fault fails instead of hanging.
const DWORD THREAD_LIMIT = 60000;

// A thread that takes the lock, its calls giving way to giveWay when one is
// given, and notes whether it held it and whether the holder had let go.
struct Taker {
    PluginGiveWay* giveWay;
    volatile LONG* holderLetGo;
    HANDLE aboutToWait;
    int held;
    LONG holderHadLetGo;
    int keepsTheLock;  // ends with the lock held, as a thread killed in a call does
};

DWORD WINAPI takeTheLock(void* param) {
    Taker* t = static_cast<Taker*>(param);
    std::unique_ptr<PluginGiveWayScope> scope(t->giveWay ? new PluginGiveWayScope(*t->giveWay) : nullptr);
    SetEvent(t->aboutToWait);
    PluginCallLock* lock = new PluginCallLock;
    t->held = lock->held();
    t->holderHadLetGo = t->holderLetGo ? InterlockedCompareExchange(t->holderLetGo, 0, 0) : 1;
    if (!t->keepsTheLock) delete lock;
    return 0;
}

class TakerThread {
public:
    explicit TakerThread(PluginGiveWay* giveWay, volatile LONG* holderLetGo = nullptr, int keepsTheLock = 0)
        : taker_{giveWay, holderLetGo, CreateEventA(nullptr, TRUE, FALSE, nullptr), -1, 0, keepsTheLock} {
        thread_ = CreateThread(nullptr, 0, takeTheLock, &taker_, 0, nullptr);
        WaitForSingleObject(taker_.aboutToWait, THREAD_LIMIT);
    }
    ~TakerThread() {
        if (thread_) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        CloseHandle(taker_.aboutToWait);
    }
    TakerThread(const TakerThread&) = delete;
    TakerThread& operator=(const TakerThread&) = delete;

    // True once the thread has ended.
    bool ended() { return thread_ && WaitForSingleObject(thread_, THREAD_LIMIT) == WAIT_OBJECT_0; }
    const Taker& taker() const { return taker_; }

private:
    Taker taker_;
    HANDLE thread_;
};

}  // namespace

TEST(PluginCallLock, AnotherThreadGetsItOnlyOnceTheHolderLetsGoOfEveryTake) {
    volatile LONG letGo = 0;
    std::unique_ptr<TakerThread> other;
    {
        PluginCallLock mine;
        ASSERT_TRUE(mine.held());
        other.reset(new TakerThread(nullptr, &letGo));
        {
            PluginCallLock again;
            EXPECT_TRUE(again.held());
        }
        InterlockedExchange(&letGo, 1);
    }
    ASSERT_TRUE(other->ended());
    EXPECT_EQ(other->taker().held, 1);
    EXPECT_EQ(other->taker().holderHadLetGo, 1);
}

TEST(PluginCallLock, AWaitThatGivesWayEndsWithoutTheLockOnceItsSignalIsSet) {
    PluginGiveWay signal;
    {
        std::unique_ptr<PluginCallLock> mine(new PluginCallLock);
        TakerThread waiting(&signal);
        signal.set();
        // This thread still holds the lock: the other must not go on waiting for it.
        bool ended = waiting.ended();
        mine.reset();
        ASSERT_TRUE(ended);
        EXPECT_EQ(waiting.taker().held, 0);
    }
    // Set stays set: no later call of such a thread starts, free as the lock is.
    TakerThread later(&signal);
    ASSERT_TRUE(later.ended());
    EXPECT_EQ(later.taker().held, 0);
    // A thread that does not listen to the signal takes the lock as before.
    TakerThread plain(nullptr);
    ASSERT_TRUE(plain.ended());
    EXPECT_EQ(plain.taker().held, 1);
}

TEST(PluginCallLock, AThreadEndedInsideACallLeavesTheLockToTheNext) {
    TakerThread ended(nullptr, nullptr, 1);
    ASSERT_TRUE(ended.ended());
    ASSERT_EQ(ended.taker().held, 1);
    TakerThread next(nullptr);
    ASSERT_TRUE(next.ended());
    EXPECT_EQ(next.taker().held, 1);
}
