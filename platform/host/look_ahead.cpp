/*
 * Looks ahead for directory walks on one shared background thread. `ask` packs a walk's coming
 * entries into a Batch and posts it to the Looker's queue. The thread claims each item by moving
 * its state from kOpen to kLooking, takes its status and attribute value, then marks it kLooked.
 * `take` steps through the oldest batch in order: an item still kOpen is claimed as kTaken so the
 * thread skips it, a kLooking one is waited for, and a finished look is given back only when the
 * change count, its age and its name still match.
 */
#include "platform/host/look_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace zefra::platform {

struct LookAhead::Batch {
    // The state is the handoff: only the side whose compare-exchange moves an item off kOpen
    // touches its look, and kLooked is stored with release so take's acquire load sees the
    // finished look.
    enum State : std::uint8_t { kOpen, kLooking, kLooked, kTaken };
    struct Item {
        std::size_t position = 0;
        std::string name;
        std::atomic<std::uint8_t> state{kOpen};
        std::uint64_t changes = 0;  // the drive's count as the look began
        std::chrono::steady_clock::time_point at;
        AheadLook look;
    };
    Batch(std::shared_ptr<const DirHandle> held, std::shared_ptr<const ChangeCount> count,
          std::size_t size)
        : dir(std::move(held)), changes(std::move(count)), items(size) {}

    std::shared_ptr<const DirHandle> dir;
    std::shared_ptr<const ChangeCount> changes;
    std::vector<Item> items;
    bool with_values = true;
    // Set by the walk when it drops the batch; the thread checks it before each item and stops
    // early, while the item states still guard each look.
    std::atomic<bool> abandoned{false};
};

namespace {

using Batch = LookAhead::Batch;

void look_at(const Batch& batch, Batch::Item& item) {
    // The count is read first: a change made while the look is taken
    // counts against it.
    item.changes = batch.changes->load(std::memory_order_acquire);
    // Taken before the status call, so the age is measured from the earliest moment the look could
    // reflect.
    item.at = std::chrono::steady_clock::now();
    const int fd = batch.dir->fd();
    AheadLook& look = item.look;
    // Flags 0: links are followed, so a link shows what it points at.
    look.stat_error = ::fstatat(fd, item.name.c_str(), &look.st, 0) == 0 ? 0 : errno;
    look.has_value = batch.with_values && look.stat_error == 0 &&
                     read_attr_value_at(fd, item.name.c_str(), look.value);
}

// The one thread that looks ahead, for every walk in turn.
class Looker {
  public:
    static Looker& get() {
        static Looker looker;
        return looker;
    }
    // False when there is no thread: nothing is looked at ahead.
    bool post(std::shared_ptr<Batch> batch) {
        // With no thread the batch is not queued, and ask does not keep it, so take finds nothing
        // and the walk looks itself.
        if (!thread_.joinable()) return false;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(batch));
        }
        wake_.notify_one();
        return true;
    }

  private:
    Looker() {
        // Signals stay with the main thread, whose handlers expect them.
        sigset_t all, old;
        // The new thread inherits a mask with every signal blocked; the old mask is put back
        // afterwards, so the calling thread's own mask is unchanged.
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: walks look for themselves.
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~Looker() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void run() {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(mutex_);
                // The predicate guards against spurious wakeups; stop is checked first, so batches
                // still queued at shutdown are dropped.
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            for (Batch::Item& item : batch->items) {
                if (batch->abandoned.load(std::memory_order_relaxed)) break;
                std::uint8_t open = Batch::kOpen;
                // Fails when take has already claimed the item as kTaken; the thread leaves it.
                if (!item.state.compare_exchange_strong(open, Batch::kLooking,
                                                        std::memory_order_acquire))
                    continue;
                look_at(*batch, item);
                item.state.store(Batch::kLooked, std::memory_order_release);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<HostChanges> host_changes() {
    // One count for the whole process, so changes through any drive reach every walk.
    static const auto changes = std::make_shared<HostChanges>();
    return changes;
}

LookAhead::LookAhead(std::shared_ptr<const DirHandle> dir,
                     std::shared_ptr<const ChangeCount> changes,
                     std::chrono::milliseconds fresh_for)
    : dir_(std::move(dir)), changes_(std::move(changes)), fresh_for_(fresh_for) {}

LookAhead::~LookAhead() {
    // Tells the thread to stop; the queue's shared_ptr keeps each batch, its directory and its
    // count alive until the thread lets go.
    for (const auto& batch : batches_) batch->abandoned.store(true, std::memory_order_relaxed);
}

void LookAhead::ask(std::vector<std::pair<std::size_t, std::string>> entries, bool with_values) {
    if (entries.empty()) return;
    auto batch = std::make_shared<Batch>(dir_, changes_, entries.size());
    batch->with_values = with_values;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        batch->items[i].position = entries[i].first;
        batch->items[i].name = std::move(entries[i].second);
    }
    if (Looker::get().post(batch)) batches_.push_back(std::move(batch));
}

std::size_t LookAhead::room(const LookAhead* ahead) {
    if (ahead == nullptr) return kFewest;
    // With kBatch 16: 9 waiting gives 0, and 8 waiting gives 16.
    return ahead->waiting() > kBatch / 2 ? 0 : kBatch;
}

std::size_t LookAhead::waiting() const {
    std::size_t count = 0;
    for (const auto& batch : batches_) count += batch->items.size();
    // next_ items of the oldest batch are already taken or passed.
    return count - next_;
}

std::size_t LookAhead::looked() const {
    std::size_t count = 0;
    for (std::size_t b = 0; b < batches_.size(); ++b) {
        const auto& items = batches_[b]->items;
        for (std::size_t i = b == 0 ? next_ : 0; i < items.size(); ++i)
            count += items[i].state.load(std::memory_order_acquire) == Batch::kLooked ? 1 : 0;
    }
    return count;
}

std::optional<AheadLook> LookAhead::take(std::size_t position, std::string_view name) {
    while (!batches_.empty()) {
        Batch& batch = *batches_.front();
        // A used-up batch is dropped and marked, so the thread stops if it still holds it.
        if (next_ == batch.items.size()) {
            batch.abandoned.store(true, std::memory_order_relaxed);
            batches_.erase(batches_.begin());
            next_ = 0;
            continue;
        }
        Batch::Item& item = batch.items[next_];
        // The item is kept for a later position.
        if (item.position > position) return std::nullopt;  // never asked for
        ++next_;
        // One not begun is the walk's own now; one passed is left as it is.
        std::uint8_t open = Batch::kOpen;
        // Claimed here, or an earlier entry passed: an earlier one still being looked at is left
        // for the thread to finish unwatched.
        if (item.state.compare_exchange_strong(open, Batch::kTaken, std::memory_order_acquire) ||
            item.position < position) {
            if (item.position == position) return std::nullopt;
            continue;
        }
        // Begun: it ends in a moment.
        while (item.state.load(std::memory_order_acquire) == Batch::kLooking)
            std::this_thread::yield();
        // A change counted since the look began may have made it wrong: count 5 at the look, 6 now
        // gives nothing.
        if (item.changes != changes_->load(std::memory_order_acquire)) return std::nullopt;
        if (std::chrono::steady_clock::now() - item.at > fresh_for_) return std::nullopt;
        // A place stands for a name only in the listing it was asked from.
        if (item.name != name) return std::nullopt;
        return item.look;
    }
    return std::nullopt;
}

}  // namespace zefra::platform
