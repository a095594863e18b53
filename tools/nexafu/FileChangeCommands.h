// nexafu transform and metadata: a file changed in place through the facade;
// argv holds the arguments after the sub-command's name.
#pragma once
int RunTransformCommand(int argc, char** argv);
int RunMetadataCommand(int argc, char** argv);
