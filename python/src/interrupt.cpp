// SPDX-License-Identifier: BSD-3-Clause
#include "interrupt.h"

#include <Python.h>

#include <atomic>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace ltisim::python {
namespace {

unsigned long main_thread = 0;
PyObject *getsignal = nullptr;        // signal.getsignal
PyObject *default_handler = nullptr;  // signal.default_int_handler
PyObject *sigint_number = nullptr;    // signal.SIGINT

#if !defined(_WIN32)
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
struct sigaction previous;  // Python's handler, while ours is in front of it

extern "C" void on_sigint(int signal, siginfo_t *info, void *context)
{
    requested.store(true, std::memory_order_relaxed);
    if (previous.sa_flags & SA_SIGINFO)
        previous.sa_sigaction(signal, info, context);
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        previous.sa_handler(signal);
}
#endif

// Python's default handler is the one in place (not SIG_IGN, SIG_DFL or the
// caller's own). Any failure reads as no.
bool default_handler_in_place()
{
    if (!getsignal)
        return false;
    PyObject *handler = PyObject_CallFunctionObjArgs(getsignal, sigint_number, nullptr);
    if (!handler) {
        PyErr_Clear();
        return false;
    }
    const bool is_default = handler == default_handler;
    Py_DECREF(handler);
    return is_default;
}

}  // namespace

void record_main_thread()
{
    main_thread = PyThread_get_thread_ident();
    PyObject *threading = PyImport_ImportModule("threading");
    if (threading) {
        // The import may come from another thread: ask who the main one is.
        PyObject *main = PyObject_CallMethod(threading, "main_thread", nullptr);
        PyObject *ident = main ? PyObject_GetAttrString(main, "ident") : nullptr;
        if (ident)
            main_thread = PyLong_AsUnsignedLong(ident);
        Py_XDECREF(ident);
        Py_XDECREF(main);
        Py_DECREF(threading);
    }
    PyObject *signal_module = PyImport_ImportModule("signal");
    if (signal_module) {
        getsignal = PyObject_GetAttrString(signal_module, "getsignal");
        default_handler = PyObject_GetAttrString(signal_module, "default_int_handler");
        sigint_number = PyObject_GetAttrString(signal_module, "SIGINT");
        Py_DECREF(signal_module);
    }
    if (!getsignal || !default_handler || !sigint_number) {
        Py_CLEAR(getsignal);  // no watch then: calls run to their end
        Py_CLEAR(default_handler);
        Py_CLEAR(sigint_number);
    }
    PyErr_Clear();
}

InterruptWatch::InterruptWatch(Options &options, double work)
{
#if !defined(_WIN32)
    if (work < watched_work || PyThread_get_thread_ident() != main_thread ||
        !default_handler_in_place())
        return;
    struct sigaction ours = {};
    ours.sa_sigaction = on_sigint;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    requested.store(false, std::memory_order_relaxed);
    if (sigaction(SIGINT, &ours, &previous) != 0)
        return;
    active_ = true;
    options.interrupted = [] { return requested.load(std::memory_order_relaxed); };
#else
    (void)options;
    (void)work;
#endif
}

InterruptWatch::~InterruptWatch()
{
#if !defined(_WIN32)
    if (active_)
        sigaction(SIGINT, &previous, nullptr);
#endif
}

}  // namespace ltisim::python
