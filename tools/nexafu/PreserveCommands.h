// nexafu preserve, restore and cleanup: the host's auto-preserve object on
// one file; argv holds the arguments after the sub-command's name.
#pragma once
int RunPreserveCommand(int argc, char** argv);
int RunRestoreCommand(int argc, char** argv);
int RunCleanupCommand(int argc, char** argv);
