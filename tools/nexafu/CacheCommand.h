// nexafu cache: update, list, search, duplicates and categories of a resource library.
#pragma once

int RunCacheCommand(int argc, char** argv);
