/*
 * Runs context_thread_body on a new thread whose stack is kContextThreadStack bytes, waits for it
 * to end, and returns the AppContext it made. A Job on the caller's stack carries the assets in
 * and the result out; the thread gets its address. An exception in the body is printed and leaves
 * the result empty. Failing to start the thread, or an empty result, ends the process with exit
 * code 101.
 */
#include "app/context_thread.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace wempo {
namespace {

struct Job {
    AssetTable assets;
    std::optional<AppContext> result;
};

// Catching here keeps an exception from leaving the thread's entry function, which would terminate
// the process; the empty result is then caught after the join.
void run_job(Job& job) {
    try {
        job.result = context_thread_body(std::move(job.assets));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the context thread failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "the context thread failed\n");
    }
}

[[noreturn]] void cannot_start(const std::string& error) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", error.c_str());
    std::exit(101);
}

#ifdef _WIN32
unsigned __stdcall thread_entry(void* arg) {
    run_job(*static_cast<Job*>(arg));
    return 0;
}
#else
void* thread_entry(void* arg) {
    run_job(*static_cast<Job*>(arg));
    return nullptr;
}
#endif

}  // namespace

AppContext build_context_on_own_thread(AssetTable assets) {
    // The Job is valid for the thread's whole life because this function waits for the thread
    // before returning.
    Job job{std::move(assets), std::nullopt};
#ifdef _WIN32
    // STACK_SIZE_PARAM_IS_A_RESERVATION makes the size the stack's reservation rather than its
    // initial commit; a return of 0 means failure, with the cause in GetLastError.
    uintptr_t h = _beginthreadex(nullptr, static_cast<unsigned>(kContextThreadStack), thread_entry, &job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (h == 0) cannot_start(std::system_category().message(static_cast<int>(GetLastError())));
    WaitForSingleObject(reinterpret_cast<HANDLE>(h), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(h));
#else
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) cannot_start(std::system_category().message(rc));
    // A failed setstacksize skips pthread_create, and its code reaches the check below once the
    // attributes are destroyed.
    rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, thread_entry, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) cannot_start(std::system_category().message(rc));
    pthread_join(thread, nullptr);
#endif
    if (!job.result) {
        std::fprintf(stderr, "the generated application context failed during its creation\n");
        std::exit(101);
    }
    return std::move(*job.result);
}

}  // namespace wempo
