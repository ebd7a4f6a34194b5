// When memory runs out. A reserve of address space is set aside at start-up
// and let go at the first allocation that fails, so that what follows the
// failure still has room: the notice that says so, the bars, the window
// system's own buffers. It is taken back once there is room for it and as
// much again. Long jobs ask before each step whether there is room to go on,
// so that a job that allocates as it goes stops while everything else still
// has some.
#pragma once
#include <cstddef>

namespace memory_reserve {

constexpr size_t kReserveBytes = size_t(4) << 20;
// What a long job leaves free at the least: a step that finds less stops
// its job.
constexpr size_t kHeadroomBytes = size_t(1) << 20;

// Sets the reserve aside (letting go of one set aside before) and installs
// the allocation failure handler. false when the reserve could not be
// mapped: memory is short from the start.
bool Install(size_t reserveBytes = kReserveBytes, size_t headroomBytes = kHeadroomBytes);
// Lets the reserve go and removes the handler.
void Remove();

// Whether memory ran out and the reserve has not been taken back yet.
bool Short();
// Lets the reserve go; true when it was held. Every allocation failure the
// program sees calls it, and so does the handler of failed new.
bool LetGo();
// Takes the reserve back when there is room for twice its size; true when
// it is held afterwards (or none was installed).
bool TakeBack();
// Asked by a long job before a step that allocates: true when memory is not
// short and the headroom can still be mapped. When it cannot, the reserve
// is let go so that the job's notice has room.
bool RoomToGoOn();
// Whether memory is not short and the headroom and bytes more can still be
// mapped; lets nothing go. Asked before work that cannot fail safely once
// memory runs out in the middle of it (a change of the video mode goes
// through libraries that may end the process then).
bool RoomFor(size_t bytes);

} // namespace memory_reserve
