#include "surface/band_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/process_end.h"

namespace {

int runOnThisThread(int bands, const std::function<void(int)>& band) {
    int result = 0;
    for (int b = 0; b < bands; ++b) {
        try {
            band(b);
        } catch (...) {
            result = 1;
        }
    }
    return result;
}

#if LM_BITS != 32

// At most this many helpers, however many processors there are: with the
// calling thread eight, beyond which a frame's bands grow too small to gain.
const int MAX_HELPERS = 7;

// Set while a thread runs bands: bands shared out from inside a band (the
// pool is then taken) run on the thread that asks.
thread_local bool runningBands = false;

// Before a thread sleeps it looks for a while: calls come in runs (the
// steps of one frame, the rows of one command), and a thread woken from
// sleep joins a call far later than one that is looking.
const auto LOOK_BEFORE_SLEEP = std::chrono::milliseconds(1);

template <class Done>
void lookFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + LOOK_BEFORE_SLEEP;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

class BandPool {
public:
    BandPool() {
        const unsigned int cores = std::thread::hardware_concurrency();
        const int wanted = std::min(MAX_HELPERS, static_cast<int>(cores > 1 ? cores - 1 : 0));
        for (int i = 0; i < wanted; ++i) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::exception&) {
                break;
            }
        }
        helpers_ = static_cast<int>(threads_.size());
    }

    int helpers() const { return helpers_; }

    // The helpers end and are waited for; later calls run on their own thread.
    void end() {
        std::lock_guard<std::mutex> one(running_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            helpers_ = 0;
            ending_ = true;
            ++round_;
        }
        start_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    int run(int bands, const std::function<void(int)>& band) {
        if (runningBands || helpers_ == 0) return runOnThisThread(bands, band);
        std::unique_lock<std::mutex> one(running_, std::try_to_lock);
        if (!one.owns_lock()) return runOnThisThread(bands, band);
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &band;
        bands_ = bands;
        next_ = 0;
        left_ = bands;
        failed_ = false;
        ++round_;
        start_.notify_all();
        takeBands(lock);
        lock.unlock();
        lookFor([this] { return left_.load() == 0; });
        lock.lock();
        finished_.wait(lock, [this] { return left_ == 0; });
        job_ = nullptr;
        return failed_ ? 1 : 0;
    }

private:
    // Takes bands until none is left; the lock is held between bands.
    void takeBands(std::unique_lock<std::mutex>& lock) {
        while (job_ && next_ < bands_) {
            const int b = next_++;
            const std::function<void(int)>& band = *job_;
            lock.unlock();
            bool threw = false;
            runningBands = true;
            try {
                band(b);
            } catch (...) {
                threw = true;
            }
            runningBands = false;
            lock.lock();
            if (threw) failed_ = true;
            if (--left_ == 0) finished_.notify_one();
        }
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        unsigned long seen = round_;
        for (;;) {
            lock.unlock();
            lookFor([&] { return round_.load() != seen; });
            lock.lock();
            start_.wait(lock, [&] { return round_ != seen; });
            if (ending_) return;
            seen = round_;
            takeBands(lock);
        }
    }

    std::vector<std::thread> threads_;
    std::atomic<int> helpers_{0};
    bool ending_ = false;
    std::mutex running_;   // one call at a time uses the helpers
    std::mutex mutex_;
    std::condition_variable start_, finished_;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0, next_ = 0;
    // Changed under mutex_, read without it while waiting.
    std::atomic<int> left_{0};
    bool failed_ = false;
    std::atomic<unsigned long> round_{0};
};

BandPool& pool();

void endPool() { pool().end(); }

BandPool* makePool() {
    BandPool* made = new BandPool();
    keepUntilProcessEnd(endPool);
    return made;
}

BandPool& pool() {
    // Made on first use and never destroyed; its threads end with the
    // process's last step (endProcessThreads).
    static BandPool* const kept = makePool();
    return *kept;
}

#endif

}  // namespace

int bandHelpers() {
#if LM_BITS == 32
    // The 32-bit build works on one thread: it is tested under an emulator
    // whose 32-bit processes die with several threads writing at once.
    return 0;
#else
    return pool().helpers();
#endif
}

int runInBands(int bands, const std::function<void(int)>& band) {
#if LM_BITS == 32
    return runOnThisThread(bands, band);
#else
    if (bands <= 1 || bandHelpers() == 0) return runOnThisThread(bands, band);
    return pool().run(bands, band);
#endif
}

int bandsFor(long long items, long long cost) {
    // Several a thread, taken as threads come free: a thread held up
    // elsewhere then delays the call by a small band, not by a whole share.
    const long long BANDS_PER_THREAD = 4;
    const long long MIN_BAND_COST = 1 << 20;
    const long long most = std::min(items, items * cost / MIN_BAND_COST);
    // Small work never wakes the helpers (nor starts them); without helpers, one band.
    if (most <= 1 || bandHelpers() == 0) return 1;
    return static_cast<int>(std::min(most, BANDS_PER_THREAD * (static_cast<long long>(bandHelpers()) + 1)));
}
