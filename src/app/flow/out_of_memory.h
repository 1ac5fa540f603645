// The end of a run whose heap has run out.
#pragma once

#include <new>

// While one lives, a request that the heap cannot meet ends the run as other failed allocations
// end it, and never returns into the request: a container has no way to report the failure.
class OutOfMemoryEnd {
public:
    OutOfMemoryEnd();
    OutOfMemoryEnd(const OutOfMemoryEnd&) = delete;
    OutOfMemoryEnd& operator=(const OutOfMemoryEnd&) = delete;
    ~OutOfMemoryEnd();

private:
    std::new_handler previous_;
};
