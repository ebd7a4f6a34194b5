// The requester states of configurations and projects: choose a
// configuration and load it (600, 601, the load error 602); choose a name
// and save it (700, 701, the overwrite question or save error 702); set the
// project to a folder of the tree (1000) or make a new one there (1050).
#pragma once
#include <memory>
#include <vector>

#include "filereq/state_machine.h"

struct TreeNode;

// The requester's current folder as each project state last showed it: the
// path and name fields follow the tree only when it changes.
extern TreeNode* SetProjectSeenFolder;
extern TreeNode* NewProjectSeenFolder;

// A project is one plain folder name that fits ProjectName whole: no "/",
// "\\", "." or ".." that would lead out of the chosen folder, and no name
// that would be stored cut short.
bool IsStorableProjectName(const char* name);

// Registers the configuration and project states with the machine; the
// requester's constructor calls it.
void RegisterConfigProjectStates(std::vector<std::unique_ptr<BaseState>>& owned);
