#pragma once
// <coroutine> where the standard library has it; otherwise (the browser build's older libc++) the
// same names re-exported from <experimental/coroutine>, so routines compile unchanged.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
