// The format-registry sub-commands of nexafu; argv holds the arguments after
// the sub-command's name.
#pragma once

// nexafu formats: both lists, each format's ID, description, extensions and
// the lists it is in, then the list's filter string.
int RunFormatsCommand(int argc, char** argv);
// nexafu identify FILE...: the format of each file, by name and content.
int RunIdentifyCommand(int argc, char** argv);
