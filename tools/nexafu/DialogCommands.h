// The dialog sub-commands of nexafu ("names", "options"); argv starts at the
// sub-command's own name.
#pragma once

bool IsDialogCommand(const char* word);
int RunDialogCommand(int argc, char** argv);
