// nexafu gradients: a gradient file's gradients, and the file written again
// through the encoder; argv holds the arguments after the sub-command's name.
#pragma once

int RunGradientsCommand(int argc, char** argv);
