// A started central object driven through the file requester: the screen's
// size, the requester's state, clicks with the pointer, the listed rows and
// the folders of the start project.
#pragma once
#include <string>

#include "filereq/file_req.h"
#include "filereq/state_kit.h"
#include "filereq/state_machine.h"
#include "tests/functions/program_fixture.h"

namespace filereq_test {

// While it lives, a file being read or written takes one piece a tick (a
// frame of a save), so that a test sees the job midway.
struct OnePieceATick {
    OnePieceATick() { reqkit::FileJobSlice::workMs = 0; }
    ~OnePieceATick() { reqkit::FileJobSlice::workMs = 25; }
};

struct Requester : functions_test::Program {
    i32 W() { return i32(screenWidth); }
    i32 H() { return i32(screenHeight); }
    u32 StateId() { return theStateMachine.GetCurrentId(); }

    // The projects folder without its final "/", and a folder of the start
    // project ("" for the project itself).
    std::string Projects() {
        std::string p = vel->ProjectsPath;
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        return p;
    }
    std::string Scratch(const std::string& sub = "") {
        return Projects() + "/Scratch" + (sub.empty() ? "" : "/" + sub);
    }

    // Press and lift at (x, y), a tick for each step.
    void Click(int x, int y) { session.Click(*vel, x, y); }
    // Clicks the listed row of `name` in the folder on show; the row, or
    // null (a failure) when it is not listed or not on screen.
    TreeNode* ClickRow(const char* name) {
        TreeNode* row = CFileReq::FindChild(theFileReq->CurrentFolder, name);
        EXPECT_NE(row, nullptr) << name << " is listed";
        if (!row) return nullptr;
        const i32 y = row->data->y - theFileReq->ScrollY + 10;
        EXPECT_LT(y, H() - 148) << "the row is on screen";
        if (y >= H() - 148) return nullptr;
        Click(row->data->x + 120, y);
        return row;
    }
};

} // namespace filereq_test
