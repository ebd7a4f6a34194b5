// The requester's folder tree: reading, sorting and grouping folders of
// files, long names, special files, and the name operations of the states.
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <string>

#include "filereq/file_req.h"
#include "shell/platform/safe_file.h"
#include "tests/functions/program_fixture.h"

namespace {

// Each test gets its own temporary folder as dir. Touch writes text into a file of that folder and
// returns the file's full path, so a test can pass the path on or ignore it.
struct Tree : functions_test::Program {
    harness::TempDir dir;
    std::string Touch(const std::string& name, const std::string& text = "x") {
        harness::WriteFile(dir.File(name), text);
        return dir.File(name);
    }
    // Opens the Load Animation requester and shows the test folder.
    TreeNode* Show(u32 kind = FnLoad) {
        // The requester is opened through the Load function first. The kind is set only
        // afterwards, before NavigateTo reads the folder, so the kind a test asks for is the one
        // in force for that read and the Relayout after it.
        vel->ExecuteFunction(FnLoad, 0);
        Tick();
        vel->RequesterKind = kind;
        EXPECT_TRUE(theFileReq->NavigateTo(dir.path().c_str()));
        theFileReq->Relayout();
        return theFileReq->CurrentFolder;
    }
    // Gives the folder's children in list order, which is the order the requester sorted them
    // into. With visibleOnly, rows hidden by grouping are left out. A null folder gives an empty
    // list.
    std::vector<std::string> Names(TreeNode* folder, bool visibleOnly = false) {
        std::vector<std::string> out;
        for (TreeNode* c = folder ? folder->firstChild : nullptr; c; c = c->next)
            if (!visibleOnly || c->data->visible) out.push_back(c->data->name);
        return out;
    }
};

TEST_F(Tree, FoldersFirstThenFilesByExtensionAndNameWithoutRegardToCase) {
    for (const char* n : {"b.VEL", "A.kel", "c.vel", "noext", "z.TGA", "readme.txt"})
        Touch(n);
    mkdir(dir.File("Zeta").c_str(), 0755);
    mkdir(dir.File("alpha").c_str(), 0755);
    // Named with the safe writer's temporary prefix, so the listing must leave it out; it appears
    // nowhere in expected.
    Touch(std::string(kSafeWriterTempPrefix) + "1-abcdef"); // a save under way
    TreeNode* folder = Show();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(theFileReq->BuildEntryPath(folder), dir.path());
    // Traced: both folders come first, alpha before Zeta despite the capital. Then the files
    // follow by extension: the extension-less noext, then kel, TGA, txt and VEL. Within one
    // extension, b.VEL comes before c.vel.
    const std::vector<std::string> expected = {"alpha", "Zeta",       "noext", "A.kel",
                                               "z.TGA", "readme.txt", "b.VEL", "c.vel"};
    EXPECT_EQ(Names(folder), expected);
    // Read again: nothing doubles, a new file goes to the end.
    Touch("a.VEL");
    theFileReq->NavigateTo(dir.path().c_str());
    EXPECT_EQ(Names(theFileReq->CurrentFolder).size(), expected.size() + 1);
    // a.VEL sorts ahead of b.VEL. It follows the six entries before the VEL group, so it lands at
    // index 6, and the count grows by exactly one.
    EXPECT_EQ(Names(theFileReq->CurrentFolder)[6], "a.VEL") << "re-read in sorted order";
}

// A folder lists one entry for names that differ only in case, and the
// same one whatever order the file system reads them in: the first by its
// bytes. Half the pairs are made in each order.
TEST_F(Tree, NamesThatDifferOnlyInCaseListTheSameEntryOnAnyFileSystem) {
    std::vector<std::string> expected;
    for (int i = 0; i < 8; i++) {
        const std::string upper = "P" + std::to_string(i), lower = "p" + std::to_string(i);
        // Odd i creates the capital name first, even i the small one. Either way expected holds
        // only the capital, which comes first by bytes because 'P' is below 'p'.
        for (const std::string& name : i % 2 ? std::vector{upper, lower} : std::vector{lower, upper})
            mkdir(dir.File(name).c_str(), 0755);
        expected.push_back(upper);
    }
    for (int i = 0; i < 8; i++) {
        const std::string upper = "plan" + std::to_string(i) + ".TGA";
        const std::string lower = "plan" + std::to_string(i) + ".tga";
        for (const std::string& name : i % 2 ? std::vector{upper, lower} : std::vector{lower, upper})
            Touch(name);
        expected.push_back(upper);
    }
    EXPECT_EQ(Names(Show()), expected);
}

// A folder's path typed into the path field, Return: the tree opens there
// and the field shows it. The slashes come from both slash keys.
TEST_F(Tree, ATypedPathAndReturnOpenTheTreeThere) {
    const std::string target = dir.File("one/Two-3");
    mkdir(dir.File("one").c_str(), 0755);
    mkdir(target.c_str(), 0755);
    vel->ExecuteFunction(FnLoad, 0);
    Tick(2);
    ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester));
    const i32 H = i32(screenHeight);
    // The click at 44 pixels above the bottom edge focuses the path field, whose text is read back
    // as text field 4.
    session.MouseMove(100, H - 44);
    Tick();
    session.MouseButton(1, true, 100, H - 44);
    Tick();
    session.MouseButton(1, false, 100, H - 44);
    Tick();
    // The field's text goes, then the path is typed a key at a time.
    session.KeyDown(SDLK_END);
    Tick();
    session.KeyUp(SDLK_END);
    Tick();
    // Backspace is tapped until the field is empty. Each tap gets two ticks, so the deletion is
    // handled before the text is checked again.
    while (theFileReq->GetTextFieldText(4) && theFileReq->GetTextFieldText(4)[0]) {
        session.Tap(SDLK_BACKSPACE);
        Tick(2);
    }
    bool keypad = false;
    for (char c : target) {
        // SDL key codes for printable keys equal the lower-case character, so tolower gives the
        // key. A capital or an underscore also needs shift; the underscore is typed on the minus
        // key.
        SDLKey key = SDLKey(std::tolower(static_cast<unsigned char>(c)));
        const bool shift = std::isupper(static_cast<unsigned char>(c)) || c == '_';
        if (c == '_') key = SDLK_MINUS;
        // Slashes alternate between the keypad divide key and the main slash key, starting with
        // the keypad, so both keys must produce '/'.
        if (c == '/') key = (keypad = !keypad) ? SDLK_KP_DIVIDE : SDLK_SLASH;
        // Shift, key down and key up each get their own ticks, so each event is handled in a frame
        // of its own and shift stays held for the whole key press.
        if (shift) session.KeyDown(SDLK_LSHIFT);
        Tick(3);
        session.KeyDown(key);
        Tick(3);
        session.KeyUp(key);
        if (shift) session.KeyUp(SDLK_LSHIFT);
        Tick(3);
    }
    // The field must hold the whole path before Return is pressed, so a dropped or doubled key
    // fails here rather than in navigation.
    ASSERT_STREQ(theFileReq->GetTextFieldText(4), target.c_str());
    session.Tap(SDLK_RETURN);
    Tick(2);
    ASSERT_NE(theFileReq->CurrentFolder, nullptr);
    EXPECT_EQ(theFileReq->BuildEntryPath(theFileReq->CurrentFolder), target);
    EXPECT_STREQ(theFileReq->GetTextFieldText(4), target.c_str());
}

TEST_F(Tree, NumberedImagesFoldIntoOneRowPerSequence) {
    for (int i = 1; i <= 24; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "shot%04d.tga", i);
        // File i holds i bytes, so the sequence's total size is 1+2+…+24 = 300.
        Touch(name, std::string(size_t(i), 'x'));
    }
    // a1, a10 and a2 form one three-file sequence, though by name they list as a1, a10, a2.
    // clip.tga has no number and stays a row of its own.
    for (const char* n : {"a1.tga", "a10.tga", "a2.tga", "clip.tga"})
        Touch(n);
    TreeNode* folder = Show();
    const std::vector<std::string> visible = {"a1.tga", "clip.tga", "shot0001.tga"};
    // Only the first file of each sequence stays visible, so 28 files show as three rows.
    EXPECT_EQ(Names(folder, true), visible);
    TreeNode* shot = CFileReq::FindChild(folder, "shot0001.tga");
    EXPECT_EQ(shot->data->animKind, -1);
    EXPECT_EQ(shot->data->count, 24u);
    EXPECT_EQ(shot->data->firstNumber, 1);
    EXPECT_EQ(shot->data->lastNumber, 24);
    EXPECT_EQ(shot->data->totalSize, 300u);
    TreeNode* a = CFileReq::FindChild(folder, "a1.tga");
    EXPECT_EQ(a->data->count, 3u);
    EXPECT_EQ(a->data->firstNumber, 1);
    EXPECT_EQ(a->data->lastNumber, 10) << "the largest number, though a10 is listed before a2";
    EXPECT_EQ(CFileReq::FindChild(folder, "clip.tga")->data->count, 1u);
}

TEST_F(Tree, LongNamesAndSpecialFilesAreListedSafely) {
    // 251 characters plus '.VEL' make a 255-byte name. The folder name is 255 bytes too, the usual
    // NAME_MAX on Linux.
    const std::string longName = std::string(251, 'n') + ".VEL";
    Touch(longName);
    mkdir(dir.File(std::string(255, 'd')).c_str(), 0755);
    // A FIFO named like a cutout must come out as kind 0, and reading the folder must not block on
    // opening it while it has no writer.
    ASSERT_EQ(mkfifo(dir.File("pipe.CUT").c_str(), 0644), 0);
    Touch("real.CUT", "VELC....");
    Touch("fake.CUT", "nope");
    TreeNode* folder = Show(FnLoadCutout);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(CFileReq::FindChild(folder, "pipe.CUT")->data->fileKind, 0u);
    EXPECT_EQ(CFileReq::FindChild(folder, "real.CUT")->data->fileKind, 2u);
    EXPECT_EQ(CFileReq::FindChild(folder, "fake.CUT")->data->fileKind, 0u);
    // Switching the kind back to FnLoad and laying out again recomputes each row's animation kind.
    // The long .VEL name then gets kind 2.
    vel->RequesterKind = FnLoad;
    theFileReq->Relayout();
    TreeNode* row = CFileReq::FindChild(folder, longName.c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->data->animKind, 2);
    // Drawn and clicked on screen: the rows with the longest names.
    theFileReq->ScrollY = theFileReq->CurrentFolderRowY - 32;
    Tick(3);
    // Rows are placed in scrolled coordinates. The click point is the row's y less ScrollY, plus
    // 10 so it lands inside the row rather than on its edge.
    const i32 y = row->data->y - theFileReq->ScrollY + 10;
    session.MouseMove(200, y);
    Tick();
    session.MouseButton(1, true, 200, y);
    Tick();
    session.MouseButton(1, false, 200, y);
    Tick(2);
    EXPECT_EQ(theFileReq->SelectedEntry, row);
    // Clicking the row selects it and copies its full 255-character name into FileName without
    // cutting it short.
    EXPECT_STREQ(theFileReq->FileName, longName.c_str());
}

TEST_F(Tree, ATenThousandFileFolderListsInOrder) {
    for (int i = 0; i < 10000; i++) {
        char name[32];
        // Files are created from f09999 down to f00000, so the ascending result must come from the
        // requester's sort, not from the order of creation.
        std::snprintf(name, sizeof name, "f%05d.tga", 9999 - i);
        Touch(name);
    }
    // Only Show is timed: opening the requester and reading the folder, not creating the files.
    const auto start = std::chrono::steady_clock::now();
    TreeNode* folder = Show();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 10000u);
    EXPECT_EQ(names.front(), "f00000.tga");
    EXPECT_EQ(names.back(), "f09999.tga");
    // The limit only ends a listing that goes on and on, with room for a busy
    // machine and the sanitizers; the listing's time is measured by
    // bench/file_bench.cpp (BM_ListFolderInTree).
    EXPECT_LT(seconds, 60.0) << "a listing that does not end";
}

TEST(FileNames, TheStringOperationsOfTheStates) {
    const struct {
        const char* name;
        const char* base;
        const char* number;
        const char* pattern;
    } sequences[] = {
        {"walk0012.tga", "walk", "0012", "walk####.tga"},
        {"walk12345.tga", "walk1", "2345", "walk1####.tga"},
        {"walk12.tga", "walk", "12", "walk####.tga"},
        {"a0012.tga", "", "a0012", "a0012.tga"},
        {"0012.tga", "", "0012", "0012.tga"},
        {"clip.tga", "clip", "", "clip.tga"},
        {"a2.tga", "", "2", "a2.tga"},
    };
    // Traced: in walk12345 only the last four digits form the number, so the fifth digit from the
    // end stays in the base (walk1) and the pattern gets four # marks. walk12 also gets four marks
    // for its two digits. A name with one letter or none before the digits gets an empty base and
    // keeps its own name as its pattern.
    for (auto c : sequences) {
        EXPECT_EQ(CFileReq::SequenceBaseName(c.name), c.base) << c.name;
        EXPECT_EQ(CFileReq::MakeSequencePattern(c.name), c.pattern) << c.name;
        // Rows with an empty number skip the number check.
        if (*c.number) {
            EXPECT_EQ(CFileReq::SequenceNumberText(c.name), c.number) << c.name;
        }
    }
    std::string out = "untouched";
    // An empty name is refused, and out is left as it was.
    EXPECT_FALSE(CFileReq::EnsureExtension(&out, "", ".CFG"));
    EXPECT_EQ(out, "untouched");
    const struct {
        const char* name;
        const char* result;
    } extensions[] = {{"Untitled", "Untitled.CFG"}, {"a.cfg", "a.cfg"}, {".CFG", ".CFG.CFG"}};
    // A missing extension is added, and one present in another case is kept. A name that is only
    // '.CFG' still gets the extension added.
    for (auto c : extensions) {
        ASSERT_TRUE(CFileReq::EnsureExtension(&out, c.name, ".CFG"));
        EXPECT_EQ(out, c.result);
    }
    // A slash is added only when the folder lacks a trailing one.
    EXPECT_EQ(CFileReq::JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(CFileReq::JoinPath("/a", "b"), "/a/b");
    // Extensions compare without regard to case, and two names with no extension count as the
    // same.
    EXPECT_TRUE(CFileReq::SameExtension("a.TGA", "b.tga"));
    EXPECT_TRUE(CFileReq::SameExtension("a", "b"));
    EXPECT_FALSE(CFileReq::SameExtension("a", "b.tga"));
}

} // namespace
