// The dialog sub-commands of nexafu ("names", "options"); argv starts at the
// sub-command's own name.
#pragma once
#include <string>

struct SEncodeParms;

bool IsDialogCommand(const char* word);
int RunDialogCommand(int argc, char** argv);
// FIELD=VALUE onto the encode parameters, FIELD as `nexafu options` names it;
// false for a field it does not know.
bool SetEncodeField(SEncodeParms& parms, const std::string& assignment);
