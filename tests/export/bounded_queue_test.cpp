/*
 * Checks a blocking queue of fixed capacity that carries values between threads. send takes its
 * value by reference and reports whether it was accepted, and receive hands back an optional that
 * is empty once the queue has ended. close stops new sends but lets queued values drain first,
 * while close_receiver releases a blocked sender at once and makes receive end even with values
 * still queued. Several tests sleep so that the other thread has time to block, so they depend on
 * timing.
 */
#include "export/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tavlet::exporter {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, CloseDrainsQueuedValuesThenEnds) {
  BoundedQueue<int> q(4);
  // Capacity 4 lets both sends return without waiting.
  int a = 1, b = 2;
  ASSERT_TRUE(q.send(a));
  ASSERT_TRUE(q.send(b));
  q.close();
  int c = 3;
  // Once closed, send refuses, yet both earlier values still come out in order before the empty
  // result.
  EXPECT_FALSE(q.send(c));
  EXPECT_EQ(q.receive(), 1);
  EXPECT_EQ(q.receive(), 2);
  EXPECT_EQ(q.receive(), std::nullopt);
}

TEST(BoundedQueue, SendWaitsWhileFullAndReceiveWaitsWhileEmpty) {
  BoundedQueue<int> q(1);
  int first = 1;
  ASSERT_TRUE(q.send(first));
  std::atomic<bool> second_sent{false};
  std::thread sender([&] {
    int second = 2;
    EXPECT_TRUE(q.send(second));
    second_sent = true;
  });
  // The 50 ms pause gives the sender time to reach send and block on the full queue; a queue that
  // did not block would already have set the flag.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(second_sent);  // capacity 1: blocked
  EXPECT_EQ(q.receive(), 1);
  EXPECT_EQ(q.receive(), 2);
  sender.join();
  EXPECT_TRUE(second_sent);

  // This receive starts on an empty queue and must wait about 30 ms for the late send.
  std::thread late([&] {
    std::this_thread::sleep_for(30ms);
    int v = 7;
    q.send(v);
  });
  EXPECT_EQ(q.receive(), 7);
  late.join();
}

// A sender blocked on a full queue is released when the receiver goes, and
// keeps its value (buffers are never lost silently).
TEST(BoundedQueue, ClosingTheReceiverReleasesABlockedSender) {
  // With move-only elements the refused send must leave b with the caller, so kept ends up holding
  // 2.
  BoundedQueue<std::unique_ptr<int>> q(1);
  auto a = std::make_unique<int>(1);
  ASSERT_TRUE(q.send(a));
  bool sent = true;
  std::unique_ptr<int> kept;
  std::thread sender([&] {
    auto b = std::make_unique<int>(2);
    sent = q.send(b);
    kept = std::move(b);
  });
  std::this_thread::sleep_for(30ms);
  q.close_receiver();
  sender.join();
  EXPECT_FALSE(sent);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, 2);
  // The value 1 is still queued, but after close_receiver receive reports the end at once.
  EXPECT_EQ(q.receive(), std::nullopt);
}

TEST(BoundedQueue, ClosingReleasesABlockedReceiver) {
  BoundedQueue<int> q(2);
  std::thread closer([&] {
    std::this_thread::sleep_for(30ms);
    q.close();
  });
  EXPECT_EQ(q.receive(), std::nullopt);
  closer.join();
}

TEST(BoundedQueue, KeepsOrderAcrossThreads) {
  // Capacity 3 against 10000 values makes both sides wait many times; the values must still arrive
  // in send order, and the loop stops at the empty result that follows close.
  BoundedQueue<int> q(3);
  std::thread producer([&] {
    for (int i = 0; i < 10000; ++i) {
      int v = i;
      ASSERT_TRUE(q.send(v));
    }
    q.close();
  });
  int expected = 0;
  while (auto v = q.receive()) EXPECT_EQ(*v, expected++);
  producer.join();
  EXPECT_EQ(expected, 10000);
}

}  // namespace
}  // namespace tavlet::exporter
