// nexafu thumbnail: a file's thumbnail through the facade's thumbnail read,
// saved as a PNG; argv holds the arguments after the sub-command's name.
#pragma once

int RunThumbnailCommand(int argc, char** argv);
