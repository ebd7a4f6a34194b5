// Configurations and projects through the file requester: a configuration
// saved and loaded back, the overwrite question, files that cannot be read
// or written, the project name a configuration carries, setting a project
// and making a new one, and names that would lead out of the chosen folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "filereq/config_states.h"
#include "filereq/file_req.h"
#include "settings/settings_file.h"
#include "shell/screen/widgets.h"
#include "tests/filereq/requester_fixture.h"
#include "tests/harness/find_widget.h"

namespace {

// Drives the file requester through the configuration and project functions: each case runs a
// function on vel, fills the folder field (4) and the name field (5), presses Return or clicks a
// button, then checks the state id, the labels shown, the files on disk and vel's settings. The
// ConfigRequester fixture wraps the shared Requester with helpers for typing, clicking the bottom
// corners and reading fields and labels. Distinct seeds the settings so that a saved image differs
// from the one present before a load. The state ids checked are 600 and 602 for loading, 700 and
// 702 for saving, 1000 for Set Project and 1050 for New Project.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// True only when stat succeeds and the entry is a directory, so a plain file of the same name does
// not count.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the bytes one for one so a settings image compares directly with the text
// harness::ReadFile returns.
std::string AsText(const std::vector<u8>& b) {
    return std::string(b.begin(), b.end());
}

struct ConfigRequester : filereq_test::Requester {
    std::string Misc() { return Scratch("misc"); }
    // The folder the requester lists, or empty while no folder is current.
    std::string Shown() {
        return theFileReq->CurrentFolder ? theFileReq->BuildEntryPath(theFileReq->CurrentFolder)
                                         : std::string();
    }
    // Both modes count as open, because Save As on the Setup screen opens the requester in
    // AppModeSetupFileRequester rather than AppModeFileRequester.
    bool Open() {
        return vel->AppMode == AppModeFileRequester || vel->AppMode == AppModeSetupFileRequester;
    }

    void OpenRequester(u32 kind) {
        vel->ExecuteFunction(kind, 0);
        Tick(2);
        ASSERT_TRUE(Open());
    }
    // Clicks 32 pixels in from the bottom-left and bottom-right corners; on the error screens the
    // right-hand button is the one the tests use as OK.
    void ClickAction() { Click(32, H() - 32); }
    void ClickCancel() { Click(W() - 32, H() - 32); }
    // Puts text into a field and presses Return in it.
    void Type(u32 field, const std::string& text) {
        // kKeepValue keeps the field where it is and changes only its text; the focus must be on
        // the field so that Return is handled by it, and three ticks give the requester time to
        // act.
        theFileReq->AddTextField(field, kKeepValue, kKeepValue, kKeepValue, text.c_str());
        theFileReq->FocusTextField(field);
        session.Tap(SDLK_RETURN);
        Tick(3);
    }
    // Sets the text without pressing Return, so the folder can be changed before the name is typed
    // and acted on.
    void SetField(u32 field, const std::string& text) {
        theFileReq->AddTextField(field, kKeepValue, kKeepValue, kKeepValue, text.c_str());
    }
    std::string Field(u32 field) {
        const char* t = theFileReq->GetTextFieldText(field);
        return t ? t : "<none>";
    }
    const Widget* FindWidget(u32 type, u32 id) { return FindShownWidget(*theFileReq, type, id); }
    std::string Label(u32 id) {
        const Widget* w = FindWidget(WidgetLabel, id);
        return w && w->text ? w->text : "";
    }
    std::string Action() {
        // Widget 103 is the action button, whose text reads "Set" or "New" for the project
        // requesters.
        const Widget* w = FindWidget(WidgetIconButton, 103);
        return w && w->text ? w->text : "";
    }
    bool TickUntilClosed(int limit = 50) {
        // Stops after limit ticks, so a requester that never closes fails the assertion instead of
        // hanging the run.
        for (int i = 0; i < limit && Open(); i++)
            Tick();
        return !Open();
    }
    // Settings that differ from the factory ones in several chunks.
    void Distinct(u32 seed) {
        // Seed 0 clears single-function slot 40 and any other seed puts FnNew there; the count
        // must be recomputed after the change, which is why the first test sees 11 after
        // Distinct(0) and 41 after loading the seed-7 file.
        vel->SingleFunctions[40] = seed ? u32(FnNew) : 0u;
        // Seed 7 gives a pen size of 17 and an ink colour of 137, the values the first test
        // expects after loading that file back.
        vel->PenPresets[3].size = 10 + seed;
        vel->layoutInkColour = 130 + seed;
        // Odd seeds switch the marking menu on and even ones switch it off.
        vel->stylusButtons.markingMenuOn = seed & 1;
        vel->CountSingleFunctions();
    }
    // A configuration file that names the project name.
    std::string ConfigNaming(const char* name) {
        // Starts from the current image so that only the project name differs from it.
        const std::vector<u8> image = vel->SettingsImage();
        SettingsRecord rec;
        EXPECT_EQ(ReadSettingsImage(image.data(), image.size(), screenWidth, screenHeight, rec),
                  SettingsLayout::Tagged);
        // The field is zeroed first because memcpy copies the name without its terminator, and the
        // rest of the field must be zero.
        std::memset(rec.projectName, 0, sizeof rec.projectName);
        std::memcpy(rec.projectName, name, std::strlen(name));
        return AsText(WriteSettingsImage(rec));
    }
};

TEST_F(ConfigRequester, AConfigurationSavesAndLoadsBackByClickDoubleClickAndTypedName) {
    Distinct(7);
    OpenRequester(FnSaveConfig);
    // 700 is the Save Configuration state the requester opens in.
    EXPECT_EQ(StateId(), 700u);
    EXPECT_STREQ(RequesterTitle, "Save Configuration");
    EXPECT_EQ(Shown(), Misc()) << "configurations live in the project's misc folder";
    EXPECT_STREQ(theFileReq->FileName, "Untitled.CFG");
    // The name is typed without an extension; the file appears as mine.CFG.
    Type(5, "mine");
    ASSERT_TRUE(TickUntilClosed()) << "state " << StateId();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    const std::string saved = harness::ReadFile(Misc() + "/mine.CFG");
    EXPECT_EQ(saved, AsText(vel->SettingsImage()));

    // A double click on the listed file loads it.
    Distinct(0);
    // The count before the load, to compare with the 41 recounted after it.
    EXPECT_EQ(vel->singleFunctionsCount, 11u);
    OpenRequester(FnLoadConfig);
    EXPECT_EQ(StateId(), 600u);
    EXPECT_STREQ(RequesterTitle, "Load Configuration");
    ClickRow("mine.CFG");
    // fileKind 3 is the kind the list gives a .CFG row.
    EXPECT_EQ(theFileReq->SelectedEntry->data->fileKind, 3u);
    EXPECT_STREQ(theFileReq->FileName, "mine.CFG");
    EXPECT_EQ(Field(5), "mine.CFG");
    EXPECT_EQ(Field(4), Misc());
    EXPECT_EQ(Open(), true) << "one click only selects";
    // The second click on the same row acts as the double click that loads.
    ClickRow("mine.CFG");
    ASSERT_TRUE(TickUntilClosed()) << "state " << StateId();
    EXPECT_EQ(AsText(vel->SettingsImage()), saved);
    EXPECT_EQ(vel->singleFunctionsCount, 41u) << "the single-functions column is recounted";

    // The name typed without its extension, then the Load button.
    Distinct(0);
    OpenRequester(FnLoadConfig);
    SetField(5, "mine");
    ClickAction();
    ASSERT_TRUE(TickUntilClosed()) << "state " << StateId();
    // 10 + 7 and 130 + 7, from Distinct(7) before the save.
    EXPECT_EQ(vel->PenPresets[3].size, 17u);
    EXPECT_EQ(vel->layoutInkColour, 137u);
}

TEST_F(ConfigRequester, TheSetupScreensSaveAsWritesAConfigurationAndGoesBackToTheSetupScreen) {
    vel->ExecuteFunction(FnSetup, 0);
    Tick(2);
    ASSERT_EQ(vel->AppMode, u32(AppModeSetup));
    Click(W() / 6 * 2 + 20, 5); // Save As
    Tick();
    ASSERT_EQ(vel->AppMode, u32(AppModeSetupFileRequester));
    EXPECT_EQ(StateId(), 700u);
    Type(5, "from setup");
    ASSERT_TRUE(TickUntilClosed()) << "state " << StateId();
    // After saving, the requester goes back to the Setup screen rather than to drawing.
    EXPECT_EQ(vel->AppMode, u32(AppModeSetup));
    EXPECT_EQ(harness::ReadFile(Misc() + "/from setup.CFG"), AsText(vel->SettingsImage()));
}

TEST_F(ConfigRequester, AnExistingFileIsOnlyReplacedAfterYes) {
    const std::string old = "VELC-an older configuration";
    harness::WriteFile(Misc() + "/SETUP.CFG", old);
    Distinct(3);

    // Listed under another case: asked; No writes nothing.
    OpenRequester(FnSaveConfig);
    // The file on disk is SETUP.CFG; typing "setup" still reaches the question, and the selected
    // entry is the listed file.
    Type(5, "setup");
    ASSERT_EQ(StateId(), 702u);
    EXPECT_EQ(Label(103), "File exists, overwrite?");
    EXPECT_STREQ(theFileReq->SelectedEntry->data->name, "SETUP.CFG");
    // No sits at W - 160 and Yes at 160, both at H - 64.
    Click(W() - 160, H() - 64); // No
    ASSERT_TRUE(TickUntilClosed());
    // After No, neither name was written and the old file keeps its content.
    EXPECT_FALSE(Exists(Misc() + "/setup.CFG"));
    EXPECT_EQ(harness::ReadFile(Misc() + "/SETUP.CFG"), old);

    // Yes writes the name as typed.
    OpenRequester(FnSaveConfig);
    Type(5, "setup");
    ASSERT_EQ(StateId(), 702u);
    Click(160, H() - 64); // Yes
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_EQ(harness::ReadFile(Misc() + "/setup.CFG"), AsText(vel->SettingsImage()));

    // A typed folder other than the one on show: the file there is asked
    // about, and Yes replaces it whole.
    harness::TempDir other;
    harness::WriteFile(other.File("keep.CFG"), old);
    OpenRequester(FnSaveConfig);
    // The overwrite check looks in the typed folder, not in the folder on show.
    SetField(4, other.path());
    Type(5, "keep");
    ASSERT_EQ(StateId(), 702u) << "the file that would be written exists";
    Click(160, H() - 64);
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_EQ(harness::ReadFile(other.File("keep.CFG")), AsText(vel->SettingsImage()));
}

TEST_F(ConfigRequester, FilesThatCannotBeReadKeepTheSettingsAndSaySo) {
    harness::WriteFile(Misc() + "/junk.CFG", std::string(100, 'x'));
    harness::WriteFile(Misc() + "/empty.CFG", "");
    // Four bytes of magic plus kSettingsFileLimit zero bytes, so the file is larger than the
    // limit.
    harness::WriteFile(Misc() + "/huge.CFG", "VELC" + std::string(kSettingsFileLimit, '\0'));
    mkdir((Misc() + "/folder.CFG").c_str(), 0755);
    // A named pipe with no writer; the load must end in the error state and must not wait on it.
    ASSERT_EQ(mkfifo((Misc() + "/pipe.CFG").c_str(), 0644), 0);
    std::snprintf(vel->ProjectName, sizeof vel->ProjectName, "%s", "Scratch");
    Distinct(5);
    const std::string before = AsText(vel->SettingsImage());
    // A mistyped name, and files that are no configuration.
    for (const char* typed : {"mnie", "junk", "empty.CFG", "huge", "folder", "pipe"}) {
        OpenRequester(FnLoadConfig);
        // Failed loads print to stdout; the output is captured and dropped to keep the test log
        // quiet.
        testing::internal::CaptureStdout();
        Type(5, typed);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(StateId(), 602u) << typed;
        EXPECT_EQ(Label(1102), "Error loading file!") << typed;
        EXPECT_NE(Label(1103), "") << typed << ": the reason";
        // A failed load leaves the settings untouched rather than falling back to the factory
        // ones.
        EXPECT_EQ(AsText(vel->SettingsImage()), before) << typed << ": no factory settings";
        ClickCancel(); // OK
        EXPECT_FALSE(Open()) << typed;
    }

    // An empty name names no file: nothing happens.
    for (u32 kind : {FnLoadConfig, FnSaveConfig}) {
        OpenRequester(kind);
        const u32 start = StateId();
        // Return in an empty name field and a click on the action button both leave the state and
        // the requester as they were.
        Type(5, "");
        ClickAction();
        EXPECT_EQ(StateId(), start);
        EXPECT_TRUE(Open());
        ClickCancel();
    }
}

TEST_F(ConfigRequester, ASaveThatFailsSaysWhyAndWritesNothing) {
    harness::WriteFile(Misc() + "/afile", "a file, not a folder");
    const struct {
        std::string folder;
    } cases[] = {{Misc() + "/afile"}, {Misc() + "/no/such/folder"}};
    for (const auto& c : cases) {
        OpenRequester(FnSaveConfig);
        SetField(4, c.folder);
        testing::internal::CaptureStdout();
        Type(5, "lost");
        testing::internal::GetCapturedStdout();
        // A failed save reuses state 702, with the error in label 103 and its reason in label 104.
        ASSERT_EQ(StateId(), 702u) << c.folder;
        EXPECT_EQ(Label(103), "Error saving file!") << c.folder;
        EXPECT_NE(Label(104), "") << c.folder << ": the reason";
        EXPECT_FALSE(Exists(c.folder + "/lost.CFG"));
        ClickCancel(); // OK
        EXPECT_FALSE(Open());
    }
    // A failed save leaves the file that stood in the folder's place unchanged.
    EXPECT_EQ(harness::ReadFile(Misc() + "/afile"), "a file, not a folder");
}

TEST_F(ConfigRequester, AConfigurationNamesAProjectOnlyByOnePlainFolderName) {
    // Only film exists, with a misc folder, so a configuration naming film is the one case that is
    // taken.
    mkdir((Projects() + "/film").c_str(), 0755);
    mkdir((Projects() + "/film/misc").c_str(), 0755);
    const struct {
        const char* stored;
        const char* taken;
    } cases[] = {{"film", "film"},       {"../../x", "Scratch"}, {"a/b", "Scratch"},
                 {"..", "Scratch"},      {"/etc", "Scratch"},    {"no such project", "Scratch"},
                 {"x\\..\\y", "Scratch"}};
    for (const auto& c : cases) {
        harness::WriteFile(Projects() + "/film/misc/named.CFG", ConfigNaming(c.stored));
        // The project is reset to film before each load, so "Scratch" in the results comes from
        // the configuration's name being refused, not from a value left over.
        std::snprintf(vel->ProjectName, sizeof vel->ProjectName, "%s", "film");
        OpenRequester(FnLoadConfig);
        Type(5, "named");
        ASSERT_TRUE(TickUntilClosed()) << c.stored;
        EXPECT_STREQ(vel->ProjectName, c.taken) << c.stored;
    }
}

TEST_F(ConfigRequester, SetProjectTakesTheFolderOnShowAndLaterRequestersStartThere) {
    for (const char* sub : {"/film", "/film/anims"})
        mkdir((Projects() + sub).c_str(), 0755);
    OpenRequester(FnSetProject);
    // 1000 is the Set Project state; it opens inside the current project, with the parent in field
    // 4 and the project's name in field 5.
    EXPECT_EQ(StateId(), 1000u);
    EXPECT_STREQ(RequesterTitle, "Set Project");
    EXPECT_EQ(Shown(), Projects() + "/Scratch") << "it opens in the current project";
    EXPECT_EQ(Field(4), Projects());
    EXPECT_EQ(Field(5), "Scratch");
    EXPECT_EQ(Action(), "Set");

    // Another folder through the path field.
    Type(4, Projects() + "/film");
    EXPECT_EQ(Shown(), Projects() + "/film");
    EXPECT_EQ(Field(5), "film");
    ClickAction();
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_STREQ(vel->ProjectName, "film");
    EXPECT_STREQ(theFileReq->ProjectFolder, (Projects() + "/film").c_str());

    // Opened again on the same folder, it shows that folder and its action
    // at once: the button that sets the project never reads "Cancel".
    OpenRequester(FnSetProject);
    EXPECT_EQ(Shown(), Projects() + "/film");
    EXPECT_EQ(Field(5), "film");
    EXPECT_EQ(Action(), "Set");
    ClickCancel();
    EXPECT_FALSE(Open());
    EXPECT_STREQ(vel->ProjectName, "film");

    // Later requesters open in the new project's anims folder.
    OpenRequester(FnLoad);
    EXPECT_EQ(Shown(), Projects() + "/film/anims");
    ClickCancel();

    // A folder whose name would be stored cut short is not taken.
    const std::string longName(70, 'p');
    mkdir((Projects() + "/" + longName).c_str(), 0755);
    OpenRequester(FnSetProject);
    Type(4, Projects() + "/" + longName);
    ClickAction();
    EXPECT_TRUE(Open());
    EXPECT_EQ(StateId(), 1000u);
    // Label 1001 holds the refusal; the project and its folder stay on film.
    EXPECT_NE(Label(1001), "") << "the refusal is shown";
    EXPECT_STREQ(vel->ProjectName, "film");
    EXPECT_STREQ(theFileReq->ProjectFolder, (Projects() + "/film").c_str());
}

TEST_F(ConfigRequester, NewProjectMakesItsFoldersInTheFolderOnShowAndSetsIt) {
    // A title left by another requester, which New Project must replace.
    std::snprintf(RequesterTitle, sizeof RequesterTitle, "%s", "Load Layout");
    OpenRequester(FnNewProject);
    EXPECT_EQ(StateId(), 1050u);
    EXPECT_STREQ(RequesterTitle, "New Project") << "not the title of the requester before";
    EXPECT_EQ(Shown(), Projects()) << "it opens in the projects folder";
    EXPECT_EQ(Field(4), Projects());
    EXPECT_EQ(Action(), "New");

    Type(5, ""); // nothing happens
    EXPECT_EQ(StateId(), 1050u);
    EXPECT_TRUE(Open());

    Type(5, "walk");
    ASSERT_TRUE(TickUntilClosed());
    const std::string project = Projects() + "/walk";
    // The project folder itself, then its five subfolders.
    for (const char* sub : {"", "/anims", "/cutouts", "/layouts", "/misc", "/frames"})
        EXPECT_TRUE(IsFolder(project + sub)) << sub;
    EXPECT_STREQ(vel->ProjectName, "walk");
    EXPECT_STREQ(theFileReq->ProjectFolder, project.c_str());
    OpenRequester(FnLoad);
    EXPECT_EQ(Shown(), project + "/anims");
    ClickCancel();

    // A project that is there already is set, its missing folders made;
    // the longest name that fits is taken whole.
    const std::string longest(63, 'q');
    mkdir((Projects() + "/" + longest).c_str(), 0755);
    OpenRequester(FnNewProject);
    Type(4, Projects());
    Type(5, longest);
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_TRUE(IsFolder(Projects() + "/" + longest + "/frames"));
    EXPECT_EQ(std::string(vel->ProjectName), longest);
}

TEST_F(ConfigRequester, NewProjectRefusesNamesThatLeaveTheFolderOrDoNotFit) {
    // The process id keeps the escape name unique, so a folder found outside belongs to this run.
    const std::string escape = "vel-escape-" + std::to_string(getpid());
    harness::WriteFile(Projects() + "/taken", "a file");
    const struct {
        std::string name;
        std::string mustNotExist;
    } cases[] = {
        {"../" + escape, Projects() + "/../" + escape},
        {"../../" + escape, Projects() + "/../../" + escape},
        {"a/b", Projects() + "/a"},
        {"..", ""},
        {".", ""},
        {"x\\y", Projects() + "/x\\y"},
        {"tab\tname", Projects() + "/tab\tname"},
        {std::string(64, 'n'), Projects() + "/" + std::string(64, 'n')},
        {"taken", Projects() + "/taken/anims"}, // a file is in the way
    };
    std::snprintf(vel->ProjectName, sizeof vel->ProjectName, "%s", "Scratch");
    for (const auto& c : cases) {
        OpenRequester(FnNewProject);
        Type(5, c.name);
        EXPECT_TRUE(Open()) << c.name;
        EXPECT_EQ(StateId(), 1050u) << c.name;
        EXPECT_NE(Label(1001), "") << c.name << ": the refusal is shown";
        // An empty mustNotExist skips the check.
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(Exists(c.mustNotExist)) << c.name;
        }
        EXPECT_STREQ(vel->ProjectName, "Scratch") << c.name;
        // No project folder has been set in this test, and a refused name keeps it empty.
        EXPECT_STREQ(theFileReq->ProjectFolder, "") << c.name;
        ClickCancel();
        EXPECT_FALSE(Open());
    }
}

TEST(ProjectNames, OnlyWholePlainFolderNamesAreStorable) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {{"walk", true},
                 {std::string(63, 'a'), true},
                 {std::string(64, 'a'), false},
                 {"", false},
                 {"..", false},
                 {"../x", false},
                 {"a/b", false},
                 {"a\\b", false}};
    // 63 characters pass and 64 do not; empty names, "..", and names holding "/" or "\" are
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsStorableProjectName(c.name.c_str()), c.ok) << c.name;
}

} // namespace
