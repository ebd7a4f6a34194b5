/*
 * Keeps a fixed table of at most 128 states, each with up to ten numbered target ids, found by a
 * linear search on id. Current and previous are table indices, not ids. Transition exits the
 * current state, then enters the target with arg and bumps the entry count.
 */
#include "filereq/state_machine.h"

CStateMachine theStateMachine;

i32 CStateMachine::Find(u32 id) const {
    for (u32 i = 0; i < count; i++)
        if (entries[i].id == id) return i32(i);
    return -1;
}

bool CStateMachine::AddState(u32 id, BaseState* state) {
    if (count >= kMaxStates) return false;
    Entry& e = entries[count++];
    e.id = id;
    e.state = state;
    e.targetCount = 0;
    for (u32& t : e.targets)
        t = 0;
    return true;
}

bool CStateMachine::AddTransition(u32 fromId, u32 toId) {
    i32 i = Find(fromId);
    if (i < 0 || entries[i].targetCount >= kMaxTargets) return false;
    entries[i].targets[entries[i].targetCount++] = toId;
    return true;
}

void CStateMachine::SetStart(u32 id) {
    i32 i = Find(id);
    if (i < 0) return;
    start = current = previous = u32(i);
    entered++;
}

BaseState* CStateMachine::GetCurrent() const {
    return count ? entries[current].state : nullptr;
}

u32 CStateMachine::GetCurrentId() const {
    return count ? entries[current].id : 0;
}

u32 CStateMachine::GetPreviousId() const {
    return count ? entries[previous].id : 0;
}

void CStateMachine::Transition(u32 index, uintptr_t arg) {
    if (!count) return;
    if (entries[current].state) entries[current].state->Exit();
    // An index of 10 or more falls back to target id 0, which is entered only if a state with id 0
    // is registered.
    const u32 target = index < kMaxTargets ? entries[current].targets[index] : 0;
    previous = current;
    i32 i = Find(target);
    // Previous already equals current here, so after a failed lookup both name the state that was
    // just exited.
    if (i < 0) return;
    current = u32(i);
    entered++;
    if (entries[current].state) entries[current].state->Enter(arg);
}
