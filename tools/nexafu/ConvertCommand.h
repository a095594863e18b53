// nexafu convert: a file opened flat and saved in another format; argv holds
// the arguments after the sub-command's name.
#pragma once
int RunConvertCommand(int argc, char** argv);
