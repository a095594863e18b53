// nexafu layers: a layered open into a host document, printed as a tree.
#pragma once

int RunLayersCommand(int argc, char** argv);
