// The facade sub-command of nexafu; argv holds the arguments after "facade".
#pragma once
#include "HostModule.h"

int RunFacadeCommand(const CHostModule& module, int argc, char** argv);
