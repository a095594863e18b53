// The dialog sub-commands of nexafu ("names", "options"); argv starts at the
// sub-command's own name.
#pragma once
#include "HostModule.h"

bool IsDialogCommand(const char* word);
int RunDialogCommand(const CHostModule& module, int argc, char** argv);
