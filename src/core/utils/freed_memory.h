#pragma once

// Gives the memory that the heaps keep after it was freed back to the system, a while after a
// screen closed. The allocator's thresholds (`tuneAllocator`) keep freed memory for the next
// allocations, which the start-up and a screen's making need; over a day of screens opened and
// closed, what the heaps keep only grows (in a soak: 11 MB kept free after the first walk, 22 MB
// ten minutes later). The release runs on a worker, never on the user-interface thread, once the
// user pauses (two seconds after the last screen closed), and gives back only when the heaps keep
// more than a screen and a window buffer's worth (8 MB) beyond what they held after the last release.
namespace FreedMemory {

// Asks for a release two seconds from now; one already asked for waits with it. Call it on the
// user-interface thread where screens are closed; it does nothing without an application object.
void releaseSoon();

} // namespace FreedMemory
