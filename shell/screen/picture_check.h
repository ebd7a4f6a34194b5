// Whether a GUI picture is large enough for every rectangle the program
// cuts from it.
#pragma once
#include <string>

#include "shell/types.h"

// The width and height that the picture file `name` (its name inside the
// gfx folder, such as "gui4.raw") must at least have; 0 x 0 for a picture
// the program cuts nothing from.
void PictureNeededSize(const char* name, u32& width, u32& height);

// True when a picture of width x height holds every rectangle cut from the
// picture file `name`; otherwise false, with the sizes in why (when given).
bool PictureLargeEnough(const char* name, u32 width, u32 height, std::string* why = nullptr);
