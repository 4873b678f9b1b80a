#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <pthread.h>
#include <semaphore.h>

// A thread with a small stack, as some hosts restore state on, that runs one
// call at a time for its owner: deep recursion crashes there instead of
// passing on the main thread's large stack. The thread is kept between calls,
// so that a fuzzer can hand it every input.
class SmallStackThread
{
public:
    static constexpr std::size_t stackSize = 256 * 1024;

    SmallStackThread()
    {
        sem_init (&start_, 0, 0);
        sem_init (&done_, 0, 0);

        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstacksize (&attributes, stackSize);
        running_ = pthread_create (&thread_, &attributes, &SmallStackThread::loop, this) == 0;
        pthread_attr_destroy (&attributes);

        if (!running_)
        {
            std::fprintf (stderr, "cannot start a thread with a %zu-byte stack\n", stackSize);
            std::abort();
        }
    }

    ~SmallStackThread()
    {
        call_ = nullptr;
        sem_post (&start_);
        pthread_join (thread_, nullptr);
        sem_destroy (&start_);
        sem_destroy (&done_);
    }

    // Runs f on the thread and returns when it has returned.
    void run (const std::function<void()>& f)
    {
        call_ = &f;
        sem_post (&start_);

        while (sem_wait (&done_) != 0)
        {
        }
    }

    SmallStackThread (const SmallStackThread&) = delete;
    SmallStackThread& operator= (const SmallStackThread&) = delete;

private:
    static void* loop (void* self)
    {
        auto& owner = *static_cast<SmallStackThread*> (self);

        for (;;)
        {
            while (sem_wait (&owner.start_) != 0)
            {
            }

            // The semaphores order these reads after the owner's writes.
            if (owner.call_ == nullptr)
                return nullptr;

            (*owner.call_)();
            sem_post (&owner.done_);
        }
    }

    pthread_t thread_{};
    bool running_ = false;
    sem_t start_{};
    sem_t done_{};
    const std::function<void()>* call_ = nullptr;
};
