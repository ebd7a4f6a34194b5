/*
 * Checks a sheet's undo and redo lists: the byte budget that drops the oldest copy, the clearing
 * of redo by a new change, and popping, restoring and freeing records. The helpers walk a list
 * through its next links, whose head is the newest record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sheet_fixture.h"

namespace {

// Counts records from the head through next; an empty list gives 0.
u32 Count(const UndoRecord* r) {
    u32 n = 0;
    for (; r; r = r->next)
        n++;
    return n;
}

// Follows next to the tail, the oldest record; gives null for an empty list.
const UndoRecord* Oldest(const UndoRecord* r) {
    while (r && r->next)
        r = r->next;
    return r;
}

} // namespace

TEST(Undo, The51stCopyDropsTheOldest) {
    SheetSize size(720, 576);
    auto s = NewDocument();
    for (u32 i = 0; i < 50; i++) {
        s->sheet[0] = u8(64 + i);
        ASSERT_TRUE(s->PushUndoRecord(i, i, true, false));
    }
    EXPECT_EQ(Count(s->undoHead), 50u);
    // Each copy is one 720 x 576 sheet of 414720 bytes, so 50 copies use 20736000.
    EXPECT_EQ(s->undoUsed, 50u * 414720);
    EXPECT_EQ(Oldest(s->undoHead)->frame, 0u);

    s->sheet[0] = 99;
    ASSERT_TRUE(s->PushUndo());
    EXPECT_EQ(Count(s->undoHead), 50u);
    EXPECT_EQ(s->undoUsed, 50u * 414720);
    // The 51st push keeps the count at 50 by dropping frame 0's copy.
    EXPECT_EQ(Oldest(s->undoHead)->frame, 1u);
    const UndoRecord* newest = s->undoHead;
    EXPECT_EQ(newest->kind, 1u);
    EXPECT_EQ(newest->size, 414720u);
    EXPECT_EQ(newest->pixels[0], 99);
}

TEST(Undo, RedoIsDroppedByANewChangeButNeverCounted) {
    SheetSize size(64, 48);
    auto s = NewDocument();
    // A budget of three 64 x 48 sheets, which the redo copies do not use.
    s->UndoBudget = 3 * 64 * 48;
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(s->PushRedoRecord(7, 7, i % 2 == 1));
    EXPECT_EQ(Count(s->redoHead), 5u);
    EXPECT_EQ(s->undoUsed, 0u);
    EXPECT_EQ(s->redoHead->kind, 1u);
    // The head is the last push, i = 4, with a false flag (kind 1); the one before, i = 3, had a
    // true flag (kind 3).
    EXPECT_EQ(s->redoHead->next->kind, 3u);

    // Redo pushes onto undo without clearing the redo list.
    ASSERT_TRUE(s->PushUndoRecord(1, 1, false, false));
    EXPECT_EQ(Count(s->redoHead), 5u);

    // A copy that can never fit: redo is still cleared, nothing is pushed,
    // and the budget drops the whole undo list first.
    s->UndoBudget = 100;
    EXPECT_FALSE(s->PushUndoRecord(2, 2, true, false));
    EXPECT_EQ(s->redoHead, nullptr);
    EXPECT_EQ(s->undoHead, nullptr);
    EXPECT_EQ(s->undoUsed, 0u);
}

TEST(Undo, PopRestoreAndFree) {
    SheetSize size(64, 48);
    auto s = NewDocument();
    std::memset(s->layoutSheet, 200, s->SheetBytes());
    s->layoutEditing = 1;
    ASSERT_TRUE(s->PushUndo());
    EXPECT_EQ(s->undoHead->kind, 3u);
    std::memset(s->layoutSheet, 127, s->SheetBytes());

    UndoRecord* r = s->PopUndoRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(s->undoUsed, 0u);
    EXPECT_TRUE(s->RestoreUndoRecord(*r));
    EXPECT_EQ(s->layoutSheet[64 * 48 - 1], 200);

    // A copy of another sheet size is not written into the sheet.
    sheetWidth = 32;
    EXPECT_FALSE(s->RestoreUndoRecord(*r));
    sheetWidth = 64;
    delete r;

    // The count is set below the record's 3072 bytes, so popping must stop at zero rather than
    // wrap the unsigned count.
    s->undoUsed = 5; // popping never takes the count below zero
    ASSERT_TRUE(s->PushUndoRecord(0, 0, true, false));
    s->undoUsed = 5;
    delete s->PopUndoRecord();
    EXPECT_EQ(s->undoUsed, 0u);

    ASSERT_TRUE(s->PushUndo());
    ASSERT_TRUE(s->PushRedoRecord(0, 0, false));
    s->FreeUndoLists();
    EXPECT_EQ(s->undoHead, nullptr);
    EXPECT_EQ(s->redoHead, nullptr);
    EXPECT_EQ(s->undoUsed, 0u);
    EXPECT_EQ(s->PopRedoRecord(), nullptr);
}
