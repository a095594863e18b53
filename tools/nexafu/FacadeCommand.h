// The facade sub-command of nexafu; argv holds the arguments after "facade".
#pragma once

int RunFacadeCommand(int argc, char** argv);
