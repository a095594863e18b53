// The open sub-commands of nexafu; argv holds the arguments after the
// sub-command's name.
#pragma once

int RunInfoCommand(int argc, char** argv);
int RunOpenCommand(int argc, char** argv);
