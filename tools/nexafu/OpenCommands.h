// The open sub-commands of nexafu; argv holds the arguments after the
// sub-command's name.
#pragma once
#include "HostModule.h"

int RunInfoCommand(const CHostModule& module, int argc, char** argv);
int RunOpenCommand(const CHostModule& module, int argc, char** argv);
