#pragma once

namespace fnd::heap {

// Called first thing in a program's main(), before the application object: grows the allocator's heap once by
// a stretch advised for transparent huge pages, so what the first screens allocate faults in 2 MiB at a time
// rather than 4 KiB. A first fault costs far more on a virtual machine than the work on the memory it brings.
// Freed memory at the heap's top is kept up to the stretch's size rather than handed back at once. Does nothing
// under a sanitizer's allocator, or where the heap does not grow by moving the program break.
void reserveOnLargePages();

}  // namespace fnd::heap
