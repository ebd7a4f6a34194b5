// The requester's table-driven state machine: every load, save and project
// operation of the file requester is one walk from a choose state through a
// working state, perhaps via a fail state. States are registered once with
// their numbered transitions and are never removed.
#pragma once
#include "shell/types.h"

class BaseState {
  public:
    virtual ~BaseState() = default;
    // Each returns 1, or 0 when the call has just set FileReqDone.
    virtual int Enter(uintptr_t arg) = 0;
    virtual int Update() = 0;
    virtual int OnEvent(i32 id, i32 value, char* data) = 0;
    virtual int Exit() = 0;
    // Called when the requester closes by Cancel, Esc or a quit while this
    // state is current: whatever it holds open (a file being written or
    // read) is let go, so that the next opening starts afresh.
    virtual void Abort() {}
    // True while the state reads or writes a file over several ticks: the
    // loop then goes on to the next tick without resting.
    virtual bool FileJobPending() const { return false; }
};

class CStateMachine {
  public:
    static constexpr u32 kMaxStates = 128;
    static constexpr u32 kMaxTargets = 10;
    struct Entry {
        u32 id;
        BaseState* state; // not owned
        u32 targets[kMaxTargets];
        u32 targetCount;
    };

    CStateMachine() = default;
    // Registers a state; false (nothing added) when the table is full.
    bool AddState(u32 id, BaseState* state);
    // Adds the next numbered transition of state fromId; false when fromId
    // is unknown or its transitions are full.
    bool AddTransition(u32 fromId, u32 toId);
    // Makes id the start, current and previous entry; an unknown id changes
    // nothing. Does not call Enter.
    void SetStart(u32 id);
    BaseState* GetCurrent() const;
    u32 GetCurrentId() const;
    u32 GetPreviousId() const;
    // Counts the states entered (by a transition or a new start): a caller
    // compares two counts to see whether the machine moved between them.
    u32 Entries() const { return entered; }
    // Exits the current state and enters the target of transition `index`
    // with arg; an unregistered target leaves the exited state current.
    void Transition(u32 index, uintptr_t arg);
    u32 Count() const { return count; }
    // Forgets every state (the requester that registered them is gone).
    void Reset() { count = start = current = previous = 0; }
    const Entry& At(u32 i) const { return entries[i]; }

  private:
    i32 Find(u32 id) const;
    Entry entries[kMaxStates] = {};
    u32 count = 0, start = 0, current = 0, previous = 0;
    u32 entered = 0;
};

extern CStateMachine theStateMachine;
