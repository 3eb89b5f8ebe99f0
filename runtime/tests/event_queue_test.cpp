// CEventQueue: wait results and order, removal by id, non-blocking pops, unannounced posts,
// clearing, the elements' ownership, and producers and a consumer on threads of their own.
#include "runtime/event_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/counted_pointer.h"
#include "win32/sync.h"

namespace {

using CEngineEvent = std::pair<int32_t, uint32_t>;  // {event id, data}, as the engine posts
using CEngineQueue = CEventQueue<CEngineEvent>;

constexpr int kTaken = CEngineQueue::kTaken;
constexpr int kTimedOut = CEngineQueue::kTimedOut;

bool EventSet(const CEngineQueue& queue) {
    return WaitForSingleObject(queue.NotEmptyEvent(), 0) == WAIT_OBJECT_0;
}

std::vector<int32_t> Drain(CEngineQueue& queue) {
    std::vector<int32_t> ids;
    CEngineEvent event;
    while (queue.TryPop(event)) {
        ids.push_back(event.first);
    }
    return ids;
}

TEST(EventQueue, WaitOnAnEmptyQueueTimesOutAndLeavesTheOutParameter) {
    CEngineQueue queue;
    CEngineEvent event{99, 99};
    EXPECT_EQ(queue.Wait(event, 0), kTimedOut);
    EXPECT_EQ(event, CEngineEvent(99, 99));
}

TEST(EventQueue, WaitsTakeElementsInPostingOrder) {
    CEngineQueue queue;
    queue.Post({1, 10});
    queue.Post({2, 20});
    queue.Post({3, 30});
    CEngineEvent event;
    for (const CEngineEvent& expected : {CEngineEvent{1, 10}, {2, 20}, {3, 30}}) {
        EXPECT_EQ(queue.Wait(event, INFINITE), kTaken);
        EXPECT_EQ(event, expected);
    }
    EXPECT_EQ(queue.Wait(event, 50), kTimedOut);  // the fourth wait blocks until its timeout
}

struct RemoveAllCase {
    std::vector<int32_t> queued;
    int32_t removed_id;
    int removed;
    std::vector<int32_t> left;
};

class EventQueueRemoveAll : public ::testing::TestWithParam<RemoveAllCase> {};

TEST_P(EventQueueRemoveAll, KeepsTheOthersInOrder) {
    const RemoveAllCase& row = GetParam();
    CEngineQueue queue;
    for (const int32_t id : row.queued) {
        queue.Post({id, 0});
    }
    EXPECT_EQ(queue.RemoveAll(row.removed_id), row.removed);
    EXPECT_EQ(Drain(queue), row.left);
}

INSTANTIATE_TEST_SUITE_P(Rows, EventQueueRemoveAll,
                         ::testing::Values(RemoveAllCase{{5, 7, 5, 9}, 5, 2, {7, 9}},
                                           RemoveAllCase{{5}, 5, 1, {}},
                                           RemoveAllCase{{7, 9}, 5, 0, {7, 9}},
                                           RemoveAllCase{{}, 5, 0, {}}));

// RemoveAll leaves the event set on an empty queue: the next wait clears it and blocks.
TEST(EventQueue, WaitAfterRemovingTheLastElementBlocksUntilANewPost) {
    CEngineQueue queue;
    queue.Post({5, 0});
    ASSERT_EQ(queue.RemoveAll(5), 1);
    EXPECT_TRUE(EventSet(queue));
    CEngineEvent event;
    EXPECT_EQ(queue.Wait(event, 0), kTimedOut);
    EXPECT_FALSE(EventSet(queue));

    std::thread producer([&queue] { queue.Post({8, 80}); });
    EXPECT_EQ(queue.Wait(event, INFINITE), kTaken);
    EXPECT_EQ(event, CEngineEvent(8, 80));
    producer.join();
}

TEST(EventQueue, TryPopTakesTheFrontAndClearsTheEventWhenEmpty) {
    CEngineQueue queue;
    CEngineEvent event{99, 99};
    EXPECT_FALSE(queue.TryPop(event));
    EXPECT_EQ(event, CEngineEvent(99, 99));

    queue.Post({1, 0});
    queue.Post({2, 0});
    EXPECT_TRUE(EventSet(queue));
    ASSERT_TRUE(queue.TryPop(event));
    EXPECT_EQ(event.first, 1);
    EXPECT_TRUE(EventSet(queue));
    ASSERT_TRUE(queue.TryPop(event));
    EXPECT_EQ(event.first, 2);
    EXPECT_FALSE(EventSet(queue));
}

// A producer that posts unannounced wakes the consumer only when it announces, and owes that
// only for the post that made the queue non-empty.
TEST(EventQueue, AnUnannouncedPostWaitsForItsAnnouncement) {
    CEngineQueue queue;
    EXPECT_TRUE(queue.PostUnannounced({1, 0}));
    EXPECT_FALSE(queue.PostUnannounced({2, 0}));
    EXPECT_FALSE(EventSet(queue));
    queue.Announce();
    EXPECT_TRUE(EventSet(queue));
    EXPECT_EQ(Drain(queue), (std::vector<int32_t>{1, 2}));

    // Taken before its announcement: the late announcement finds the queue empty and the next
    // wait blocks until a new post.
    EXPECT_TRUE(queue.PostUnannounced({3, 0}));
    EXPECT_EQ(Drain(queue), (std::vector<int32_t>{3}));
    queue.Announce();
    CEngineEvent event;
    EXPECT_EQ(queue.Wait(event, 0), kTimedOut);
    EXPECT_FALSE(EventSet(queue));
}

// Elements are counted pointers, as in the protocol and link queues: Clear and the destructor
// drop the queue's copies.
TEST(EventQueue, ClearAndDestructionReleaseTheElements) {
    auto queue = std::make_unique<CEventQueue<CCountedPointer<int>>>();
    CCountedPointer<int> cleared(new int(1));
    CCountedPointer<int> left(new int(2));
    queue->Post(cleared);
    EXPECT_EQ(cleared.use_count(), 2);
    queue->Clear();
    EXPECT_EQ(cleared.use_count(), 1);
    CCountedPointer<int> out;
    EXPECT_EQ(queue->Wait(out, 20), CEventQueue<CCountedPointer<int>>::kTimedOut);

    queue->Post(left);
    queue.reset();
    EXPECT_EQ(left.use_count(), 1);
}

// Three producers post on their own threads while one consumer waits without limit: every wait
// takes an element and each producer's elements arrive in its order.
TEST(EventQueue, ConsumerTakesEveryPostOfConcurrentProducers) {
    constexpr int kProducers = 3;
    constexpr uint32_t kPosts = 2000;
    CEngineQueue queue;
    std::vector<int> results;
    std::vector<uint32_t> next(kProducers, 0);
    bool in_order = true;
    std::thread consumer([&] {
        for (uint32_t i = 0; i < kProducers * kPosts; ++i) {
            CEngineEvent event;
            results.push_back(queue.Wait(event, INFINITE));
            in_order = in_order && event.second == next[event.first]++;
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            for (uint32_t i = 0; i < kPosts; ++i) {
                queue.Post({p, i});
            }
        });
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    consumer.join();
    EXPECT_EQ(results, std::vector<int>(kProducers * kPosts, kTaken));
    EXPECT_TRUE(in_order);
    EXPECT_EQ(next, std::vector<uint32_t>(kProducers, kPosts));
}

// The link's send thread: waits on {stop, not-empty} and then pops without blocking.
TEST(EventQueue, OwnerWaitsOnTheEventWithOtherHandles) {
    CEventQueue<CCountedPointer<int>> queue;
    runtime::CManualResetEvent stop(false);
    runtime::CManualResetEvent all_sent(false);
    std::vector<int> sent;
    std::thread sender([&] {
        const HANDLE handles[] = {stop.Handle(), queue.NotEmptyEvent()};
        while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            CCountedPointer<int> packet;
            while (queue.TryPop(packet)) {
                sent.push_back(*packet);
            }
            if (sent.size() == 100) {
                all_sent.Set();
            }
        }
    });
    for (int packet = 0; packet < 100; ++packet) {
        queue.Post(CCountedPointer<int>(new int(packet)));
    }
    EXPECT_EQ(all_sent.Wait(10000), WAIT_OBJECT_0);
    stop.Set();
    sender.join();
    ASSERT_EQ(sent.size(), 100u);
    for (int packet = 0; packet < 100; ++packet) {
        EXPECT_EQ(sent[packet], packet);
    }
}

}  // namespace
