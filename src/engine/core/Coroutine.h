#pragma once
// The C++20 coroutine types under one name, `engine::coro`: the standard
// <coroutine> where the C++ library has it, else the same types from the
// <experimental/coroutine> of older libc++ releases (the web build's), which
// the compiler then looks up in std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
