#pragma once
#include "engine/core/Coroutine.h"
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

// A timed sequence: a C++20 coroutine that waits on game time with
// `co_await wait(seconds)`. Start it with Component::startRoutine; the engine
// resumes it once per frame, in start order, when its wait is over.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    double resumeAt = 0;        // game time at which the wait is over
    uint64_t readyFrame = 0;  // the first frame in which the wait may end
    bool waitsUnscaled = false;

    promise_type();
    ~promise_type();
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }

  // Coroutine frames alive in the process, for leak tests.
  static int liveFrames();

 private:
  Handle h_;
};

struct WaitAwaiter {
  float seconds;
  bool unscaled;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits on game time. No wait, zero included, ends before the next frame; a wait
// ends at the first frame at which its time has passed.
inline WaitAwaiter wait(float seconds) { return {seconds, false}; }
// Waits on unscaled time (goes on while the time scale is 0).
inline WaitAwaiter waitUnscaled(float seconds) { return {seconds, true}; }

}  // namespace engine
